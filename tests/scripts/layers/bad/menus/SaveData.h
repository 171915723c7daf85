#include "level/StateManager.h"
