// Where Kem keeps its settings: the organization its per-user store is filed
// under; on Linux a folder of $XDG_CONFIG_HOME holding "Kem.ini", on Windows
// a key under HKEY_CURRENT_USER\Software holding the key "Kem". Named here
// once for the program, its tests and its tools.
#pragma once

inline constexpr char kSettingsOrganization[] = "Local AppWizard-Generated Applications";
