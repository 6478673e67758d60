#include "descriptive/tables/tables.h"
#include "core/text/text.h"
