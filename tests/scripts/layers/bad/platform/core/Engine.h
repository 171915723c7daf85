#include "puzzle/Block.h"
