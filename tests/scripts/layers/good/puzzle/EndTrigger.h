#include "level/GameValue.h"
#include "hud/GameMenuController.h"
