A <- factor(c(1,1,1,1,1,1,1,1,1,2,2,2,2,2,2,2,2))
B <- factor(c(1,1,1,2,2,3,3,3,3,1,1,2,2,2,3,3,3))
Y1 <- c(5,7,6,9,8,4,5,6,5,8,9,12,11,13,7,6,8)
Y2 <- c(3,4,4,6,5,2,3,2,4,5,5,7,8,8,3,4,3)
Z  <- c(2,4,3,5,4,1,3,2,2,3,5,6,5,7,2,2,4)
Y <- cbind(Y1, Y2)
cat("means and counts (tapply)\n")
print(round(tapply(Y1, list(A, B), mean), 3)); print(round(tapply(Y2, list(A, B), mean), 3)); print(table(A, B))
cat("\nsequential MANOVA in the basis order B, A, A:B\n")
fit <- manova(Y ~ B + A + A:B)
print(summary(fit, test = "Wilks"))
E <- crossprod(residuals(fit)); ne <- fit$df.residual
cat("\nerror dispersion, correlation, standard errors\n")
print(round(E / ne, 5)); print(round(cov2cor(E), 4)); print(round(sqrt(diag(E / ne)), 5))
ev <- eigen(cov2cor(E)); cat("roots"); print(round(ev$values, 4)); cat("loadings\n"); print(round(ev$vectors %*% diag(sqrt(ev$values)), 4))
cat("\none variate\n"); print(anova(lm(Y1 ~ B + A + A:B)))
cat("total SS of the table\n"); a1 <- anova(lm(Y1 ~ B + A + A:B)); print(sum(a1[["Sum Sq"]]))

# The case-level basis of the design (nominal contrasts, rows in test order).
Kb <- rbind(c(1,0), c(0,1), c(-1,-1)); Ka <- rbind(1, -1)
X <- cbind(1, Kb[as.integer(B), ], Ka[as.integer(A), ],
           Ka[as.integer(A), ] * Kb[as.integer(B), 1], Ka[as.integer(A), ] * Kb[as.integer(B), 2])
Q <- qr.Q(qr(X))
test_rows <- list(GM = 1, B = 2:3, A = 4, AB = 5:6)
cat("\ncovariate, one variate: regression and tests\n")
print(anova(lm(Y1 ~ B * A), lm(Y1 ~ Z + B * A)))
for (t in names(test_rows)[-1]) {
  r <- test_rows[[t]]
  cat(t, "\n"); print(anova(lm(Y1 ~ Z + Q[, -r] - 1), lm(Y1 ~ Z + Q - 1)))
}
cat("\ncovariate, two variates\n")
full <- lm(Y ~ Z + Q - 1)
Ea <- crossprod(residuals(full)); cat("adjusted dispersion\n"); print(round(Ea / full$df.residual, 5)); print(round(cov2cor(Ea), 4))
print(anova(lm(Y ~ Q - 1), full, test = "Wilks"))
for (t in names(test_rows)) {
  r <- test_rows[[t]]
  cat(t, "\n"); print(anova(lm(Y ~ Z + Q[, -r] - 1), full, test = "Wilks"))
}

# The command's formulas for the canonical variances, coefficients and scores
# of test AB, without covariates.
W <- diag(as.vector(t(table(A, B))))  # cells in the order (1,1) (1,2) (1,3) (2,1) ...
cellA <- rep(1:2, each = 3); cellB <- rep(1:3, 2)
Bc <- cbind(1, Kb[cellB, ], Ka[cellA, ], Ka[cellA, ] * Kb[cellB, 1], Ka[cellA, ] * Kb[cellB, 2])  # G x G, columns = basis rows
M <- cbind(tapply(Y1, list(A, B), mean)[cbind(cellA, cellB)], tapply(Y2, list(A, B), mean)[cbind(cellA, cellB)])
theta <- solve(t(Bc) %*% W %*% Bc, t(Bc) %*% W %*% M)        # least-squares effect estimates
S <- E / ne; Dinv <- diag(1 / sqrt(diag(S))); R <- Dinv %*% S %*% Dinv
er <- eigen(R); Tm <- er$vectors %*% diag(1 / sqrt(er$values)); L <- er$vectors %*% diag(sqrt(er$values))
U <- qr.Q(qr(sqrt(W) %*% Bc))            # orthonormal columns
u <- t(U) %*% (sqrt(W) %*% M); u <- u * sign(diag(qr.R(qr(sqrt(W) %*% Bc))))
H <- crossprod(u[5:6, ]); h <- 2
Hs <- Dinv %*% (H / h) %*% Dinv
eh <- eigen(t(Tm) %*% Hs %*% Tm)
cat("\ntest AB canonical variances\n"); print(round(eh$values, 4))
Y <- eh$vectors; for (j in 1:2) { k <- which.max(abs(Y[, j])); if (Y[k, j] < 0) Y[, j] <- -Y[, j] }
cat("coefficients\n"); print(round(L %*% Y, 4))
z <- t(Tm) %*% Dinv %*% t(theta[5:6, ])
cat("scores (columns the test's rows, up to the sign of each component)\n"); print(round(t(Y) %*% z / sqrt(h), 4))
cat("univariate F\n"); print(round(diag(Hs), 3))
nb <- ne + h - (h + 1 + 2) / 2; cs <- nb * log(1 + h * eh$values / ne)
cat("Bartlett chi-square 1-2, 2-2\n"); print(round(c(sum(cs), cs[2]), 4)); print(round(pchisq(c(sum(cs), cs[2]), c(4, 1), lower.tail = FALSE), 4))
A <- factor(c(1,1,1,1,1,1,1,1,1,2,2,2,2,2,2,2,2))
B <- factor(c(1,1,1,2,2,3,3,3,3,1,1,2,2,2,3,3,3))
Y1 <- c(5,7,6,9,8,4,5,6,5,8,9,12,11,13,7,6,8)
Y2 <- c(3,4,4,6,5,2,3,2,4,5,5,7,8,8,3,4,3)
Z  <- c(2,4,3,5,4,1,3,2,2,3,5,6,5,7,2,2,4)
print(summary(manova(cbind(Y1, Y2, Z) ~ B + A + A:B), test = "Wilks"))
