#include "puzzle/EndTrigger.h"
#include "level/GameValue.h"
#include "level/StateManager.h"
