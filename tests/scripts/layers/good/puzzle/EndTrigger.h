#include "hud/GameMenuController.h"
#include "level/GameValue.h"
