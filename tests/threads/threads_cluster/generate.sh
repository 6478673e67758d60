# 600 objects from six groups in four variables, some values missing (99)
# and some objects repeated; 500 objects in three variables without missing
# values; and the rounded distances of 300 points as a dissimilarity matrix.
awk 'BEGIN {
  srand(12)
  for (g = 1; g <= 6; g++) for (v = 1; v <= 4; v++) centre[g, v] = 8 * rand()
  printf "MATRIX,1\r\nTITLE,Objects\r\nNAMES,V1 A,V2 B,V3 C,V4 D\r\n" > "objects.mat"
  for (i = 1; i <= 600; i++) {
    printf "V%d O%d", i, i > "objects.mat"
    for (v = 1; v <= 4; v++) {
      if (i % 50 != 7) value[v] = centre[i % 6 + 1, v] + rand() - 0.5  # the 7th of 50 repeats the one before
      printf ",%s", rand() < 0.03 ? "99" : sprintf("%.2f", value[v]) > "objects.mat"
    }
    printf "\r\n" > "objects.mat"
  }
  printf "MATRIX,2\r\nTITLE,Complete\r\nNAMES,V1 A,V2 B,V3 C\r\n" > "complete.mat"
  for (i = 1; i <= 500; i++) {
    printf "V%d C%d", i, i > "complete.mat"
    for (v = 1; v <= 3; v++) printf ",%.1f", centre[i % 6 + 1, v] + 2 * rand() > "complete.mat"
    printf "\r\n" > "complete.mat"
  }
  for (i = 1; i <= 300; i++) { x[i] = rand(); y[i] = rand() }
  printf "MATRIX,3\r\nTITLE,Distances\r\nNAMES" > "distances.mat"
  for (i = 1; i <= 300; i++) printf ",V%d P%d", i, i > "distances.mat"
  printf "\r\n" > "distances.mat"
  for (i = 1; i <= 300; i++) {
    printf "V%d P%d", i, i > "distances.mat"
    for (j = 1; j < i; j++) printf ",%.1f", 10 * sqrt((x[i] - x[j]) ^ 2 + (y[i] - y[j]) ^ 2) > "distances.mat"
    printf ",0\r\n" > "distances.mat"
  }
}'
