# 20000 records, so that the sorted file takes several writes.
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "%2d%2d%3d%3d\r\n", i % 90, i % 7, (i * 37) % 199 - 99, i % 50 }' > big.dat
