# 9,000 cases of 16 variables from two factors (99 missing, about 3%) and a
# weight: more cases than one block of pair sums holds.
awk 'BEGIN {
  printf "   5                    0                                                  00000\r\n" > "data.dic"
  for (v = 1; v <= 16; v++)
    printf "T%5d%5d   %-24sD%7d  8 3%11s          TST00000\r\n", v, v, "Item " v, 8 * v - 7, "99" > "data.dic"
  printf "T   17   17   Weight                  D    129  6 2                     TST00000\r\n" > "data.dic"
  srand(16)
  for (c = 0; c < 9000; c++) {
    f1 = rand() * 4; f2 = rand() * 4
    for (v = 1; v <= 16; v++) printf "%8.3f", rand() < 0.03 ? 99 : (v <= 8 ? f1 : f2) * (1 + v % 3) + 2 * rand() > "data.dat"
    printf "%6.2f\r\n", 0.5 + 1.5 * rand() > "data.dat"
  }
}'
