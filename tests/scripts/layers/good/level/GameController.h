#include "level/GameValue.h"
#include "level/StateManager.h"
#include "puzzle/EndTrigger.h"
