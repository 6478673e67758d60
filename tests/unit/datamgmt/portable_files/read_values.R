# The values R's reader gives for the portable fixtures (R 4.2, foreign).
library(foreign)
options(digits = 17)
for (f in c("people.por", "formats.por", "extras-plain.por")) {
  cat("==", f, "\n")
  x <- read.spss(f, use.missings = FALSE, use.value.labels = FALSE, to.data.frame = FALSE)
  for (n in names(x)) {
    v <- x[[n]]
    cat(n, ": ")
    if (is.numeric(v)) cat(sprintf("%a", v), "|", format(v, digits = 17), "\n") else cat(sprintf("\"%s\"", v), "\n")
  }
  str(attr(x, "missings"))
  str(attr(x, "label.table"))
  print(attr(x, "variable.labels"))
}
