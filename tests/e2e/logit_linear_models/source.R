# Independent values for LOGIT_LINEAR on the voting data (R 4.2.2).
d <- read.table("VOTE.DAT"); names(d) <- c("V1", "V2", "V3", "V4", "V5")
d$y <- as.numeric(d$V1 == 1); d$c1 <- as.numeric(d$V3 == 1); d$c2 <- as.numeric(d$V3 == 2)
ctl <- glm.control(epsilon = 1e-14, maxit = 100)
p <- c(mean(d$c1), mean(d$c2))
pw <- c(sum(d$V4 * d$c1), sum(d$V4 * d$c2)) / sum(d$V4)  # weighted proportions
deviation <- function(b, V, p) {        # b: constant, V2, c1, c2 (raw constant); p: proportions
  m <- sum(p * b[3:4]); L <- rbind(c(1, 0, p), c(0, 0, 1 - p[1], -p[2]), c(0, 0, -p[1], 1 - p[2]), c(0, 0, -p))
  list(b = c(b[1] + m, b[3] - m, b[4] - m, -m), se = sqrt(diag(L %*% V %*% t(L))),
       chisq = drop(t(b[3:4]) %*% solve(V[3:4, 3:4]) %*% b[3:4]))
}
report <- function(label, m, N, N2, p) {
  cat("\n==", label, "\n"); b <- coef(m); V <- vcov(m)
  print(b, digits = 9); print(sqrt(diag(V)), digits = 6); print(b / sqrt(diag(V)), digits = 4)
  print(deviation(b, V, p), digits = 6)
  ll <- as.numeric(logLik(m)); PP2 <- exp(ll / N)
  cat("logLik", format(ll, digits = 10), "PP2", format(PP2, digits = 6),
      "adjusted", format(max(PP2 * exp(-4 / N2), 0.5), digits = 6), "\n")
}
m <- glm(y ~ V2 + c1 + c2, binomial, d, control = ctl)
report("logit", m, 24, 48, p)
cat("null deviance", format(m$null.deviance, digits = 8), "deviance", format(deviance(m), digits = 8), "\n")
cat("fitted case 1, 11:", format(fitted(m)[c(1, 11)], digits = 8), " mean", mean(fitted(m)), "\n")
cat("constant at the means:", format(coef(m)[1] + coef(m)[2] * mean(d$V2), digits = 9), "\n")
Q2 <- sum((d$y - fitted(m))^2); T <- 24 * 0.25
cat("Q2", Q2, "T", T, "explained %", 100 * (T - Q2) / T, "\n")

# MODEL-1: B01 = b1 - V12 V22^-1 b2, the extra columns V2, c1, c2.
m1 <- glm(y ~ V5 + V2 + c1 + c2, binomial, d, control = ctl)
b <- coef(m1); V <- vcov(m1); e <- 3:5
B01 <- b[1:2] - V[1:2, e] %*% solve(V[e, e]) %*% b[e]
cat("\n== MODEL-1\n"); print(b, digits = 6); print(drop(B01), digits = 6)
eta1 <- B01[1] + B01[2] * d$V5; p1 <- plogis(eta1)
S1 <- sum(d$y * log(p1) + (1 - d$y) * log(1 - p1)); S2 <- as.numeric(logLik(m1))
cat("PP1", exp(S1 / 24), "PP2", exp(S2 / 24), "chi1", 2 * (S1 - 24 * log(0.5)), "chi2", 2 * (S2 - S1),
    "SS1", T - sum((d$y - p1)^2), "SS2", sum((d$y - p1)^2) - sum((d$y - fitted(m1))^2), "\n")

# Linear probability model; standard errors from the observed information.
ml <- glm(y ~ V2 + c1 + c2, binomial(link = "identity"), d, start = c(0.5, 0, 0, 0), control = ctl)
X <- model.matrix(ml); q <- ifelse(d$y == 1, fitted(ml), 1 - fitted(ml))
Vobs <- solve(t(X) %*% (X / q^2))
cat("\n== linear\n"); print(coef(ml), digits = 9)
print(deviation(coef(ml), Vobs, p), digits = 6)
cat("logLik", as.numeric(logLik(ml)), "PP2", exp(as.numeric(logLik(ml)) / 24),
    "explained %", 100 * (T - sum((d$y - fitted(ml))^2)) / T, "\n")
eta <- fitted(ml); cat("below 0:", sum(eta < 0), "above 1:", sum(eta > 1), "range", range(eta), "\n")

# Sample weights V4, and population weights V4 scaled to the 24 cases.
report("logit, sample weights V4", glm(y ~ V2 + c1 + c2, binomial, d, weights = V4, control = ctl), 46, 92, pw)
cat("proportion of Y=1, weighted:", sum(d$V4 * d$y) / 46, "\n")
mp <- suppressWarnings(glm(y ~ V2 + c1 + c2, binomial, d, weights = V4 * 24 / 46, control = ctl))
cat("\n== logit, population weights V4\n"); print(coef(mp), digits = 9)
print(sqrt(diag(vcov(mp))), digits = 6)
print(deviation(coef(mp), vcov(mp), pw), digits = 6)
