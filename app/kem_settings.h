// Where Kem keeps its settings: the organization its per-user store is filed
// under, a folder of $XDG_CONFIG_HOME holding "Kem.ini". Named here once for
// the program, its tests and its tools.
#pragma once

inline constexpr char kSettingsOrganization[] = "Local AppWizard-Generated Applications";
