/*
 * Transmission layers of a structured population: besides the community
 * (every infective acts on every susceptible), each layer splits the
 * population into groups (households, school classes, ...) and an
 * infective acts, at the layer's own rate, on the susceptibles of its
 * group. The hazard of infection of a susceptible i at time t is
 *   beta_0 Inf(t) + sum_l beta_l Inf_l(g_l(i), t),
 * Inf_l(g, t) the infectives of group g of layer l. Individuals who are
 * never infected enter through the number of them in each group.
 *
 * The complete-data log-likelihood of the infections is
 *   sum_{j not the index case} log(sum_l beta_l c_lj) - sum_l beta_l P_l
 * with c_lj the infectives sharing case j's group of layer l just before
 * I_j (layer 0: all infectives; a case removed at I_j still counts) and
 * P_l the sum over infective k and susceptible i of a group they share of
 * the time both are so: min(R_k, I_i) - min(I_k, I_i), I_i infinite for
 * those never infected. P_0 is the homogeneous model's pressure. In SEIR
 * histories case k is infectious from its onset M_k, which takes the
 * place of I_k in the counts and in the pressures.
 */
#ifndef CONTAGIUM_LABELLED_GROUP_LAYERS_H
#define CONTAGIUM_LABELLED_GROUP_LAYERS_H

#include <vector>

namespace contagium {
namespace labelled {

/* One layer of groups. Invariants: members[g] lists the cases whose
 * group_of_case is g; never_infected[g] >= 0. */
struct GroupLayer {
    std::vector<int> group_of_case;
    std::vector<double> never_infected;
    std::vector<std::vector<int>> members;

    /* Throws std::invalid_argument for a group outside
     * 0 .. never_infected.size() - 1 or a negative count. */
    GroupLayer(std::vector<int> group_of, std::vector<double> never);

    int groups() const { return static_cast<int>(never_infected.size()); }
    /* The mean over all individuals of the others in their group:
     * sum_g s_g (s_g - 1) / population, s_g the size of group g. It plays
     * the part of the susceptibles in the layer's reproduction number. */
    double contacts(double population) const;
};

/* The counts and pressures of a history, from scratch: layer 0 is the
 * community, layer l > 0 is layers[l - 1]. */
struct GroupedTerms {
    std::vector<std::vector<int>> counts;  /* [layer][case] */
    std::vector<double> pressure;          /* [layer] */
    int zero_counts;                       /* cases with no infective */
    bool ordered;                          /* every I_j < R_j */

    bool feasible() const { return ordered && zero_counts == 1; }
};

GroupedTerms grouped_terms_from_scratch(
    const std::vector<double> &infections,
    const std::vector<double> &removals, double population,
    const std::vector<GroupLayer> &layers);

/* The same for SEIR histories: infectives are infectious from their
 * onsets M_k to their removals. */
GroupedTerms grouped_seir_terms_from_scratch(
    const std::vector<double> &infections,
    const std::vector<double> &onsets, const std::vector<double> &removals,
    double population, const std::vector<GroupLayer> &layers);

/* The infection part of the log-likelihood at rates beta[0..L];
 * -infinity for an impossible history. */
double grouped_infection_loglik(const GroupedTerms &terms,
                                const std::vector<double> &beta);

/* Whether infective k counts for an infection at t, and the time an
 * infective k and a susceptible infected at t (infinity: never) spend
 * as such together. */
inline bool infective_at(double infection, double removal, double t)
{
    return infection < t && removal >= t;
}
inline double shared_time(double infection, double removal, double t)
{
    const double end = removal < t ? removal : t;
    return end > infection ? end - infection : 0;
}

}  // namespace labelled
}  // namespace contagium

#endif
