#include "core/text/text.h"
#include "impute/main.h"
