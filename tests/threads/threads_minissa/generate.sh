# 300 points in the plane; their distances times a random error, with 3
# decimals (some values tie), as a matrix of dissimilarities; 200 of them
# with about 2% of the cells missing (99.999); and 760 points, enough that
# the sort and the steps of an iteration are cut into parts.
awk 'BEGIN {
  srand(11)
  for (i = 1; i <= 760; i++) { x[i] = rand(); y[i] = rand() }
  for (m = 1; m <= 3; m++) {
    n = m == 1 ? 300 : m == 2 ? 200 : 760
    file = m == 1 ? "points.mat" : m == 2 ? "missing.mat" : "large.mat"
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
