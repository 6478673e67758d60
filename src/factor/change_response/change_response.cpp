// CHANGE_RESPONSE's driver: the options, the two turnover tables and the
// pattern, and the analyses in turn.
#include "factor/change_response/change_response.h"

#include "core/listing/run_status.h"

namespace kalv::factor {

void run_change_response_command() {
    if (!read_change_response_options()) return;
}

}  // namespace kalv::factor
