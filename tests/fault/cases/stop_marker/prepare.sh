# The marker an earlier run left: empty, as every run leaves it.
: >KALV_STOP20
