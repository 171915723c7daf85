#include "services/Ids.h"
#include "platform/core/Thing.h"
