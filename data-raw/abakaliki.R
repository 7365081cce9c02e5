# Builds data/abakaliki.rda from the removal days of the Abakaliki outbreak.
removal_day <- c(0, 13, 20, 22, 25, 25, 25, 26, 30, 35, 38, 40, 40, 42, 42,
                 47, 50, 51, 55, 55, 56, 57, 58, 60, 60, 61, 66, 66, 71, 76)
abakaliki <- data.frame(case = seq_along(removal_day),
                        removal_day = removal_day)
save(abakaliki, file = "data/abakaliki.rda", compress = "xz")
