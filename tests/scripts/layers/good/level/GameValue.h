#include "platform/core/Thing.h"
#include "services/Ids.h"
