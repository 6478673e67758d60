#include "descriptive/correlations/correlations.h"
#include "descriptive/tables/tables.h"
#include "factor/fa/missing.h"
