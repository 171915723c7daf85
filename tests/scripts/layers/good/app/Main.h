#include "hud/GameMenuController.h"
#include "puzzle/EndTrigger.h"
