# Builds data/hagelloch.rda from the Hagelloch measles data as shipped in the
# surveillance package (hagelloch.df), keeping what a removal-time analysis
# needs and the covariates that describe the children.
#
# Removal: the end of a child's infectious period is not observed. As in
# Neal and Roberts (2004) and in surveillance, it is taken to be three days
# after the appearance of the rash, or the day of death if earlier:
# tR = min(tDEAD, tERU + 3). Times are days since 30 October 1861, jittered
# uniformly within their day in surveillance to break ties (0.5 is noon of
# 30 October). Run from the package root: Rscript data-raw/hagelloch.R
utils::data("hagelloch", package = "surveillance", envir = environment())
raw <- hagelloch.df
stopifnot(nrow(raw) == 188L,
          isTRUE(all.equal(raw$tR, pmin(raw$tERU + 3, raw$tDEAD,
                                        na.rm = TRUE))))
order <- order(raw$tR)
raw <- raw[order, ]
hagelloch <- data.frame(
  case = seq_len(nrow(raw)),
  patient = raw$PN,
  family = raw$FN,
  house = raw$HN,
  age = raw$AGE,
  sex = as.character(raw$SEX),
  class = as.character(raw$CL),
  prodrome_day = raw$tPRO,
  rash_day = raw$tERU,
  death_day = raw$tDEAD,
  removal_day = raw$tR,
  prodrome_date = raw$PRO,
  rash_date = raw$ERU,
  source = ifelse(raw$IFTO == 0L, NA_integer_, raw$IFTO),
  stringsAsFactors = FALSE
)
rownames(hagelloch) <- NULL
save(hagelloch, file = "data/hagelloch.rda", compress = "xz")
