# 300 points in the plane; their distances times a random error, with 3
# decimals (some values tie), as a matrix of dissimilarities; and 200 of them
# with about 2% of the cells missing (99.999).
awk 'BEGIN {
  srand(11)
  for (i = 1; i <= 300; i++) { x[i] = rand(); y[i] = rand() }
  for (m = 1; m <= 2; m++) {
    n = m == 1 ? 300 : 200
    file = m == 1 ? "points.mat" : "missing.mat"
    printf "MATRIX,%d\r\nTITLE,Points %d\r\nNAMES", m, n > file
    for (i = 1; i <= n; i++) printf ",V%d P%d", i, i > file
    printf "\r\n" > file
    for (i = 1; i <= n; i++) {
      printf "V%d P%d", i, i > file
      for (j = 1; j < i; j++) {
        d = sqrt((x[i] - x[j]) ^ 2 + (y[i] - y[j]) ^ 2) * (0.8 + 0.4 * rand()) + 0.001
        if (m == 2 && rand() < 0.02) printf ",99.999" > file
        else printf ",%.3f", d > file
      }
      printf ",0\r\n" > file
    }
  }
}'
