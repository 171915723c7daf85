#include "platform/render/Renderer.h"
#include "puzzle/Block.h"
