# 3,000 cases of 60 correlated variables (99 missing, about 5%), a weight
# and a group of 1,000 cases each.
awk 'BEGIN {
  printf "   5                    0                                                  00000\r\n" > "data.dic"
  for (v = 1; v <= 60; v++)
    printf "T%5d%5d   %-24sD%7d  8 2%11s          TST00000\r\n", v, v, "Item " v, 8 * v - 7, "99" > "data.dic"
  printf "T   61   61   Weight                  D    481  6 2                     TST00000\r\n" > "data.dic"
  printf "T   62   62   Group                   C    487  2 0                     TST00000\r\n" > "data.dic"
  srand(14)
  for (c = 0; c < 3000; c++) {
    base = rand() * 4
    for (v = 1; v <= 60; v++) printf "%8.2f", rand() < 0.05 ? 99 : base * (v % 3) + 3 * rand() > "data.dat"
    printf "%6.2f%2d\r\n", 0.5 + 1.5 * rand(), 1 + int(c / 1000) > "data.dat"
  }
}'
