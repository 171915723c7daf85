#include "level/GameController.h"
