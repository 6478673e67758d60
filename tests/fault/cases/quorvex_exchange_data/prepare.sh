# 6000 cases, so that the exchange data take several writes.
awk 'BEGIN { for (i = 0; i < 6000; i++) printf "%2d%4d%1d\r\n", 20 + i % 45, i % 7 == 3 ? -1 : 1500 + (i * 37) % 2000, i % 11 == 5 ? 9 : 1 + i % 2 }' > survey.dat
# QUORVEX finds its driver at drvlib/dravlin below the program's folder: a
# copy of the program beside the stand-in driver, which traces every start.
mkdir -p program/drvlib
cp "$KALV_FAULT_PROGRAM" program/kalvenstat
cp "$KALV_STANDIN_DRIVER" program/drvlib/dravlin
