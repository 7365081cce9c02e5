# The README's figures: predictive checks and epidemic curves of the
# Abakaliki (SIR) and Hagelloch (SEIR) fits, written to man/figures/.
# Run from the package root: Rscript tools/studies/figures.R
library(contagium)
source(file.path("tools", "studies", "stamp.R"))
options(contagium.check_convergence = FALSE)
figure <- function(name, draw) {
  path <- file.path("man", "figures", name)
  grDevices::png(path, width = 900, height = 720, res = 110)
  on.exit({
    grDevices::dev.off()
    record_outputs(path)
  })
  draw()
}
abakaliki_fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
                          seed = 1, keep_times = TRUE)
figure("abakaliki-predictive.png", function() {
  plot(abakaliki_fit, which = "predictive",
       simulations = simulate(abakaliki_fit, nsim = 200, seed = 4,
                              min_cases = 10))
})
figure("abakaliki-curve.png", function() plot(abakaliki_fit, which = "curve"))
hagelloch_fit <- seir_mcmc(hagelloch$removal_day, susceptibles = 187,
                           latent = latent_fixed(10), chains = 4,
                           iterations = 30000, burn_in = 5000, thin = 10,
                           seed = 5, keep_times = TRUE)
print(summary(hagelloch_fit))
figure("hagelloch-predictive.png", function() {
  plot(hagelloch_fit, which = "predictive", nsim = 200, seed = 6)
})
figure("hagelloch-curve.png", function() plot(hagelloch_fit, which = "curve"))
