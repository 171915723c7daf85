#include "levels/Puzzle.h"
#include "platform/math/Math.h"
