#include "platform/math/Math.h"
#include "puzzle/Block.h"
