#include "descriptive/tables/tables.h"
