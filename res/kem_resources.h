// Kem's resources, to hand to the framework at start-up.
#pragma once

#include "framework/ui/resource_types.h"

const CResourceModule& KemResources();
