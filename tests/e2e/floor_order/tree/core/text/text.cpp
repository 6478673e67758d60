#include "session/main.h"
#include "core/text/text.h"
