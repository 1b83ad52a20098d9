#pragma once
// The object base lives in the content layer, which players and entities both stand on; this
// name stays for the packages that include it.
#include "engine/content/object.h"
