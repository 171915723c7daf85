#include "platform/core/Thing.h"
#include "platform/math/Math.h"
#include "platform/render/Mesh.h"
