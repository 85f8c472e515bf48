#include "financing.h"

#include <cmath>

namespace propsim_tools {
namespace {

double period_rate(const loan_terms& loan) { return loan.rate / loan.payments_per_year; }

int period_count(const loan_terms& loan)
{
    return static_cast<int>(std::lround(loan.years * loan.payments_per_year));
}

// (1 + r)^k - 1, exact to a few roundings however small r is: formed as
// (1 + r)^k less 1, a rate below the double's resolution near 1 would round
// 1 + r to 1 (an infinite payment) or lose most of its digits.
double compounded_growth(double r, double k) { return std::expm1(k * std::log1p(r)); }

// The balance after `paid` of the loan's n payments: the amount times
// ((1 + r)^n - (1 + r)^paid) / ((1 + r)^n - 1). Written with powers of 1 + r
// no larger than 1 (divided through by (1 + r)^n when the rate is positive),
// it keeps its digits at any rate. The amount's growth less the payments'
// growth, the same balance, is a difference of two numbers that at a high
// rate over a long term are many times the balance (at 99% a year paid
// monthly for 30 years, 10^12 times) and lose that many of its digits.
double balance_after(const loan_terms& loan, double payment, int paid)
{
    const double r = period_rate(loan);
    const int periods = period_count(loan);
    const int left = periods - paid;
    if (r == 0.0) return loan.amount - payment * paid;
    if (r > 0.0)
        return loan.amount * (compounded_growth(r, -left) / compounded_growth(r, -periods));
    const double shrunk = std::exp(paid * std::log1p(r));  // (1 + r)^paid
    return loan.amount * (shrunk * (compounded_growth(r, left) / compounded_growth(r, periods)));
}

}  // namespace

double loan_period_payment(const loan_terms& loan)
{
    const double r = period_rate(loan);
    const int n = period_count(loan);
    if (r == 0.0) return loan.amount / n;
    return loan.amount * r / -compounded_growth(r, -n);
}

loan_schedule amortise(const loan_terms& loan)
{
    loan_schedule out;
    const double payment = loan_period_payment(loan);
    const double r = period_rate(loan);
    const int periods = period_count(loan);
    const int per_year = loan.payments_per_year;
    for (int year = 0; year < PROPSIM_YEAR_COUNT; ++year) {
        for (int k = year * per_year + 1; k <= (year + 1) * per_year && k <= periods; ++k) {
            const double interest = r * balance_after(loan, payment, k - 1);
            out.payment[year] += payment;
            out.interest[year] += interest;
            out.principal[year] += payment - interest;
        }
        const int paid = (year + 1) * per_year;
        // The last payment clears the loan exactly, not to a rounding residue.
        out.balance[year] = paid >= periods ? 0.0 : balance_after(loan, payment, paid);
    }
    return out;
}

depreciation_schedule depreciate(const depreciation_terms& depreciation)
{
    depreciation_schedule out;
    const double full_year = depreciation.basis / depreciation.years;
    double total = 0.0;
    for (int year = 0; year < PROPSIM_YEAR_COUNT; ++year) {
        const double left = depreciation.years - year;
        out.amount[year] = left >= 1.0 ? full_year : left > 0.0 ? full_year * left : 0.0;
        total += out.amount[year];
        out.total[year] = total;
    }
    return out;
}

}  // namespace propsim_tools
