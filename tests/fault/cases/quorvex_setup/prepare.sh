# QUORVEX finds its driver at drvlib/dravlin below the program's folder: a
# copy of the program beside the stand-in driver, which traces every start.
mkdir -p program/drvlib
cp "$KALV_FAULT_PROGRAM" program/kalvenstat
cp "$KALV_STANDIN_DRIVER" program/drvlib/dravlin
