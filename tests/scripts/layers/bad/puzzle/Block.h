#include "level/GameController.h"
#include "menus/SaveData.h"
