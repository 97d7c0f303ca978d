#include "whetstone/WhetstoneMath.h"

#include <bit>
#include <cfloat>
#include <cstdint>

#if CPUGAUGE_OWN_WHETSTONE_MATH

// Double-precision sin, cos, atan, exp and log in plain arithmetic, within one unit in the last
// place of the exact value (atan two). Each reduces its argument to a short interval (exp and log
// through small tables), where a Taylor polynomial is accurate to well below half a unit in the
// last place, evaluated in independent pairs (Estrin's scheme) so that the processor overlaps
// them: the benchmark chains every result into the next call, so latency is what it measures.
// What they do not reduce (huge, infinite, subnormal or invalid arguments) goes to the C library.
namespace cpugauge::WhetstoneMath {

namespace {

// pi/2 in three parts of 33, 33 and 53 bits: k times either of the first two is exact while
// |k| < 2^20, so the reduction loses nothing to rounding.
constexpr double kPiOver2Hi = 0x1.921fb544p+0;
constexpr double kPiOver2Mid = 0x1.0b4611a6p-34;
constexpr double kPiOver2Lo = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kReducibleTrig = 0x1p20 * 1.5;
constexpr double kPiOver2 = 0x1.921fb54442d18p+0;
constexpr double kPiOver4 = 0x1.921fb54442d18p-1;
constexpr double kPiOver2Tail = 0x1.1a62633145c07p-54;

// ln 2 in a 40-bit head, so that k * head is exact for every exponent k, and its tail.
constexpr double kLn2Hi = 0x1.62e42fefa4p-1;
constexpr double kLn2Lo = -0x1.8432a1b0e2634p-43;

// exp: x = (32 m + j) ln2/32 + r, |r| <= ln2/64; ln2/32 in a 36-bit head (k * head is exact) and
// its tail, and 2^(j/32) as a double and the rest.
constexpr double kThirtyTwoOverLn2 = 0x1.71547652b82fep+5;
constexpr double kLn2Over32Hi = 0x1.62e42fefap-6;
constexpr double kLn2Over32Lo = 0x1.cf79abc9e3b3ap-45;
struct Split {
    double hi;
    double lo;
};
// log: x = 2^k z with z in [0.6875, 1.375), found from the bits alone; z's interval (1/128 wide
// below 1, 1/64 above) picks 1/c, c its middle, rounded to 8 bits so that z times it is exact for
// z's top 45 bits (exactly 1 on both sides of 1, where the result is small), and -log of that
// in two parts.
struct LogEntry {
    double invC;
    double logCHi;
    double logCLo;
};
constexpr std::uint64_t kLogOffset = 0x3fe6'0000'0000'0000ULL; // 0.6875
constexpr LogEntry kLogTable[64] = {
    {0x1.7200000000000p+0, -0x1.792a55fdd47a2p-2, -0x1.f057691fe9ed7p-56},
    {0x1.6e00000000000p+0, -0x1.6e08eaa2ba1e4p-2, 0x1.cfb1b39ca3a0fp-56},
    {0x1.6a00000000000p+0, -0x1.62c82f2b9c795p-2, -0x1.7b7af915300e5p-57},
    {0x1.6600000000000p+0, -0x1.5767717455a6cp-2, -0x1.526adb283660cp-56},
    {0x1.6200000000000p+0, -0x1.4be5f957778a1p-2, 0x1.259b35b04813dp-57},
    {0x1.5e00000000000p+0, -0x1.404308686a7e4p-2, 0x1.0bcfb6082ce6dp-56},
    {0x1.5a00000000000p+0, -0x1.347dd9a987d55p-2, 0x1.4dd4c580919f8p-57},
    {0x1.5800000000000p+0, -0x1.2e8e2bae11d31p-2, 0x1.8f4cdb95ebdf9p-56},
    {0x1.5400000000000p+0, -0x1.22941fbcf7966p-2, 0x1.76f5eb09628afp-56},
    {0x1.5000000000000p+0, -0x1.1675cababa60ep-2, -0x1.ce63eab883717p-61},
    {0x1.4c00000000000p+0, -0x1.0a324e27390e3p-2, -0x1.7dcfde8061c03p-56},
    {0x1.4a00000000000p+0, -0x1.0402594b4d041p-2, 0x1.28ec217a5022dp-57},
    {0x1.4600000000000p+0, -0x1.ef0adcbdc5936p-3, -0x1.48637950dc20dp-57},
    {0x1.4200000000000p+0, -0x1.d5c216b4fbb91p-3, -0x1.6e443597e4d40p-57},
    {0x1.4000000000000p+0, -0x1.c8ff7c79a9a22p-3, 0x1.4f689f8434012p-57},
    {0x1.3c00000000000p+0, -0x1.af3c94e80bff3p-3, 0x1.398cff3641985p-58},
    {0x1.3a00000000000p+0, -0x1.a23bc1fe2b563p-3, -0x1.93711b07a998cp-59},
    {0x1.3600000000000p+0, -0x1.87fa06520c911p-3, 0x1.bf7fdbfa08d9ap-57},
    {0x1.3400000000000p+0, -0x1.7ab890210d909p-3, -0x1.be36b2d6a0608p-59},
    {0x1.3000000000000p+0, -0x1.5ff3070a793d4p-3, 0x1.bc60efafc6f6ep-58},
    {0x1.2e00000000000p+0, -0x1.526e5e3a1b438p-3, 0x1.746ff8a470d3ap-57},
    {0x1.2c00000000000p+0, -0x1.44d2b6ccb7d1ep-3, -0x1.9f4f6543e1f88p-57},
    {0x1.2800000000000p+0, -0x1.29552f81ff523p-3, -0x1.301771c407dbfp-57},
    {0x1.2600000000000p+0, -0x1.1b72ad52f67a0p-3, -0x1.483023472cd74p-58},
    {0x1.2400000000000p+0, -0x1.0d77e7cd08e59p-3, -0x1.9a5dc5e9030acp-57},
    {0x1.2000000000000p+0, -0x1.e27076e2af2e6p-4, 0x1.61578001e0162p-60},
    {0x1.1e00000000000p+0, -0x1.c5e548f5bc743p-4, -0x1.5d617ef8161b1p-60},
    {0x1.1c00000000000p+0, -0x1.a926d3a4ad563p-4, -0x1.942f48aa70ea9p-58},
    {0x1.1a00000000000p+0, -0x1.8c345d6319b21p-4, 0x1.4a697ab3424a9p-61},
    {0x1.1600000000000p+0, -0x1.51b073f06183fp-4, -0x1.a49e39a1a8be4p-58},
    {0x1.1400000000000p+0, -0x1.341d7961bd1d1p-4, 0x1.b599f227becbbp-58},
    {0x1.1200000000000p+0, -0x1.16536eea37ae1p-4, 0x1.79da3e8c22cdap-60},
    {0x1.1000000000000p+0, -0x1.f0a30c01162a6p-5, -0x1.85f325c5bbacdp-59},
    {0x1.0e00000000000p+0, -0x1.b42dd711971bfp-5, 0x1.eb9759c130499p-60},
    {0x1.0c00000000000p+0, -0x1.77458f632dcfcp-5, -0x1.18d3ca87b9296p-59},
    {0x1.0a00000000000p+0, -0x1.39e87b9febd60p-5, 0x1.5bfa937f551bbp-59},
    {0x1.0800000000000p+0, -0x1.f829b0e783300p-6, -0x1.33e3f04f1ef23p-60},
    {0x1.0600000000000p+0, -0x1.7b91b07d5b11bp-6, 0x1.5b602ace3a510p-60},
    {0x1.0400000000000p+0, -0x1.fc0a8b0fc03e4p-7, 0x1.83092c59642a1p-62},
    {0x1.0000000000000p+0, 0x0.0p+0, 0x0.0p+0},
    {0x1.0000000000000p+0, 0x0.0p+0, 0x0.0p+0},
    {0x1.f400000000000p-1, 0x1.8492528c8cabfp-6, -0x1.d192d0619fa67p-60},
    {0x1.ec00000000000p-1, 0x1.466aed42de3eap-5, -0x1.cdd6f7f4a137ep-59},
    {0x1.e600000000000p-1, 0x1.aaef2d0fb10fcp-5, 0x1.a353bb42e0addp-61},
    {0x1.de00000000000p-1, 0x1.1973bd1465567p-4, -0x1.7558367a6acf6p-59},
    {0x1.d800000000000p-1, 0x1.4d3115d207eacp-4, 0x1.769f42c7842ccp-58},
    {0x1.d000000000000p-1, 0x1.9335e5d594989p-4, -0x1.478a85704ccb7p-58},
    {0x1.ca00000000000p-1, 0x1.c885801bc4b23p-4, 0x1.a38cb559a6706p-58},
    {0x1.c400000000000p-1, 0x1.fe89139dbd566p-4, -0x1.ac9f4215f9393p-58},
    {0x1.be00000000000p-1, 0x1.1aa2b7e23f72ap-3, -0x1.c6ef1d9b2ef7ep-59},
    {0x1.b800000000000p-1, 0x1.365fcb0159016p-3, 0x1.7d411a5b944adp-58},
    {0x1.b200000000000p-1, 0x1.527e5e4a1b58dp-3, -0x1.71a9682395bfdp-61},
    {0x1.ac00000000000p-1, 0x1.6f0128b756abcp-3, -0x1.8de59c21e166cp-57},
    {0x1.a600000000000p-1, 0x1.8beafeb38fe8cp-3, 0x1.55aa8b6997a40p-58},
    {0x1.a200000000000p-1, 0x1.9f6c407089664p-3, 0x1.35a19605e67efp-59},
    {0x1.9c00000000000p-1, 0x1.bd087383bd8adp-3, 0x1.dd355f6a516d7p-60},
    {0x1.9800000000000p-1, 0x1.d1037f2655e7bp-3, 0x1.60629242471a2p-57},
    {0x1.9200000000000p-1, 0x1.ef5ade4dcffe6p-3, -0x1.08ab2ddc708a0p-58},
    {0x1.8e00000000000p-1, 0x1.01eae5626c691p-2, -0x1.18290bd2932e2p-59},
    {0x1.8800000000000p-1, 0x1.1178e8227e47cp-2, -0x1.0e63a5f01c691p-57},
    {0x1.8400000000000p-1, 0x1.1bf99635a6b95p-2, -0x1.12aeb84249223p-57},
    {0x1.8000000000000p-1, 0x1.269621134db92p-2, 0x1.e0efadd9db02bp-56},
    {0x1.7a00000000000p-1, 0x1.36b6776be1117p-2, -0x1.324f0e883858ep-58},
    {0x1.7600000000000p-1, 0x1.419b423d5e8c7p-2, 0x1.0dbb243827392p-57},
};

constexpr Split kTwoToJOver32[32] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
};

// atan(k/8) for k = 0..64.
constexpr double kAtanEighths[] = {
    0x0.0p+0,
    0x1.fd5ba9aac2f6ep-4,
    0x1.f5b75f92c80ddp-3,
    0x1.6f61941e4def1p-2,
    0x1.dac670561bb4fp-2,
    0x1.1e00babdefeb4p-1,
    0x1.4978fa3269ee1p-1,
    0x1.700a7c5784634p-1,
    0x1.921fb54442d18p-1,
    0x1.b034f38649c88p-1,
    0x1.cac7c57846f9ep-1,
    0x1.e24dd44c855d1p-1,
    0x1.f730bd281f69bp-1,
    0x1.04e67277a01d7p+0,
    0x1.0d38f2c5ba09fp+0,
    0x1.14b1dd5f90ce1p+0,
    0x1.1b6e192ebbe44p+0,
    0x1.21862f3fade36p+0,
    0x1.270ef55a53a25p+0,
    0x1.2c1a241d66dc3p+0,
    0x1.30b6d796a4da8p+0,
    0x1.34f1fbb19eb09p+0,
    0x1.38d6a6ce13353p+0,
    0x1.3c6e650b38047p+0,
    0x1.3fc176b7a8560p+0,
    0x1.42d70411f9ec1p+0,
    0x1.45b54837351a0p+0,
    0x1.4861b4cfbe710p+0,
    0x1.4ae10fc6589a5p+0,
    0x1.4d378c1999a0dp+0,
    0x1.4f68dea672617p+0,
    0x1.51784fa1544bap+0,
    0x1.5368c951e9cfdp+0,
    0x1.553ce48a04765p+0,
    0x1.56f6f33a3e6a7p+0,
    0x1.58990974dfc9bp+0,
    0x1.5a25052114e60p+0,
    0x1.5b9c9494c0d73p+0,
    0x1.5d013c41adabdp+0,
    0x1.5e545b9b1a4c8p+0,
    0x1.5f97315254857p+0,
    0x1.60cadf03e444dp+0,
    0x1.61f06c6a92b89p+0,
    0x1.6308ca2a1ee29p+0,
    0x1.6414d44094c7cp+0,
    0x1.6515542adf35bp+0,
    0x1.660b02c736a06p+0,
    0x1.66f689fe6ecd7p+0,
    0x1.67d8863bc99bdp+0,
    0x1.68b187b9d2c61p+0,
    0x1.698213a9d5053p+0,
    0x1.6a4aa53aac449p+0,
    0x1.6b0bae830c070p+0,
    0x1.6bc59952bf3b1p+0,
    0x1.6c78c7edeb195p+0,
    0x1.6d2595b4f5943p+0,
    0x1.6dcc57bb565fdp+0,
    0x1.6e6d5d4f4d24bp+0,
    0x1.6f08f07435fecp+0,
    0x1.6f9f5650fd3efp+0,
    0x1.7030cf9403197p+0,
    0x1.70bd98cd96433p+0,
    0x1.7145eac2088a4p+0,
    0x1.71c9fab4414b2p+0,
    0x1.7249faa996a21p+0,
};

// 1/n! for the polynomials.
constexpr double kInvFactorial[] = {
    1.0,
    1.0,
    0.5,
    0.16666666666666666,
    0.041666666666666664,
    0.008333333333333333,
    0.001388888888888889,
    0.0001984126984126984,
    2.48015873015873e-05,
    2.7557319223985893e-06,
    2.755731922398589e-07,
    2.505210838544172e-08,
    2.08767569878681e-09,
    1.6059043836821613e-10,
    1.1470745597729725e-11,
    7.647163731819816e-13,
    4.779477332387385e-14,
    2.8114572543455206e-15,
    1.5619206968586225e-16,
};

// The nearest integer to a value well inside the int range, as a double and as an int, with no
// conversion instruction on the way: adding 1.5 * 2^52 leaves it in the low bits.
double roundNearest(double value, int &integer)
{
    constexpr double kShifter = 0x1.8p52;
    const double shifted = value + kShifter;
    integer = static_cast<std::int32_t>(std::bit_cast<std::uint64_t>(shifted) & 0xffff'ffffULL);
    return shifted - kShifter;
}

// The reduced argument as an unevaluated sum hi + lo, |lo| within half a unit of hi's last place:
// rounding it to one double alone would cost up to half a unit in the result.
struct Reduced {
    double hi;
    double lo;
    int quadrant; // k mod 4
};

// x = k pi/2 + r with |r| <= pi/4.
Reduced reduce(double x)
{
    int k;
    const double kd = roundNearest(x * kTwoOverPi, k);
    const double a = x - kd * kPiOver2Hi; // exact
    const double mid = kd * kPiOver2Mid;  // exact
    const double lo = kd * kPiOver2Lo;
    // Each subtraction keeps what it rounded off: the first whatever the sizes, the second
    // because |t| >= |lo|.
    const double t = a - mid;
    const double back = t - a;
    const double tError = (a - (t - back)) - (mid + back);
    const double hi = t - lo;
    return {hi, ((t - hi) - lo) + tError, k & 3};
}

// sin(hi + lo) for |hi| <= pi/4 (and a little beyond): r - r^3/3! + ... + r^17/17!, the low
// part entering through the derivative.
double sinKernel(const Reduced &r)
{
    const double s = r.hi * r.hi;
    const double s2 = s * s;
    const double s4 = s2 * s2;
    // Estrin's scheme: independent pairs, so the processor overlaps them.
    const double p = (-kInvFactorial[3] + s * kInvFactorial[5]) +
                     s2 * (-kInvFactorial[7] + s * kInvFactorial[9]) +
                     s4 * ((-kInvFactorial[11] + s * kInvFactorial[13]) +
                           s2 * (-kInvFactorial[15] + s * kInvFactorial[17]));
    return r.hi + (r.hi * s * p + r.lo * (1.0 - 0.5 * s));
}

// cos(hi + lo) for |hi| <= pi/4: 1 - r^2/2! + ... + r^18/18!, with 1 - r^2/2 split so that
// its rounding error is carried along.
double cosKernel(const Reduced &r)
{
    const double s = r.hi * r.hi;
    const double s2 = s * s;
    const double s4 = s2 * s2;
    const double p = (kInvFactorial[4] - s * kInvFactorial[6]) +
                     s2 * (kInvFactorial[8] - s * kInvFactorial[10]) +
                     s4 * ((kInvFactorial[12] - s * kInvFactorial[14]) +
                           s2 * (kInvFactorial[16] - s * kInvFactorial[18]));
    const double halfS = 0.5 * s;
    const double w = 1.0 - halfS;
    return w + (((1.0 - w) - halfS) + (s * s * p - r.hi * r.lo));
}

} // namespace

double Sin(double x)
{
    if (std::fabs(x) < 0x1p-27) // sin x rounds to x here, and -0 stays -0
        return x;
    if (std::fabs(x) <= kPiOver4)
        return sinKernel({x, 0.0, 0});
    if (!(std::fabs(x) < kReducibleTrig))
        return std::sin(x);
    const Reduced r = reduce(x);
    switch (r.quadrant) {
    case 0:
        return sinKernel(r);
    case 1:
        return cosKernel(r);
    case 2:
        return -sinKernel(r);
    default:
        return -cosKernel(r);
    }
}

double Cos(double x)
{
    if (std::fabs(x) <= kPiOver4)
        return cosKernel({x, 0.0, 0});
    if (!(std::fabs(x) < kReducibleTrig))
        return std::cos(x);
    const Reduced r = reduce(x);
    switch (r.quadrant) {
    case 0:
        return cosKernel(r);
    case 1:
        return -sinKernel(r);
    case 2:
        return -cosKernel(r);
    default:
        return sinKernel(r);
    }
}

double Atan(double x)
{
    if (x != x)
        return x;
    const double a = std::fabs(x);
    // atan a = pi/2 - atan(1/a) above 8; then atan a = atan c + atan t with c the nearest eighth
    // and t = (a - c) / (1 + a c), |t| <= 1/16.
    const bool inverted = a > 8.0;
    const double b = inverted ? 1.0 / a : a;
    int eighths;
    const double c = roundNearest(b * 8.0, eighths) * 0.125;
    const double t = (b - c) / (1.0 + b * c);
    const double s = t * t;
    const double s2 = s * s;
    const double s4 = s2 * s2;
    const double p = (-1.0 / 3 + s * (1.0 / 5)) + s2 * (-1.0 / 7 + s * (1.0 / 9)) +
                     s4 * ((-1.0 / 11 + s * (1.0 / 13)) + s2 * (-1.0 / 15));
    double result = kAtanEighths[eighths] + (t + t * s * p);
    if (inverted)
        result = kPiOver2 - result + kPiOver2Tail;
    return std::copysign(result, x);
}

double Exp(double x)
{
    // Beyond these the result overflows or leaves the normal range: the library knows best.
    if (!(x > -708.0 && x < 709.0))
        return std::exp(x);
    // exp x = 2^m 2^(j/32) exp r.
    int k;
    const double kd = roundNearest(x * kThirtyTwoOverLn2, k);
    const double r = (x - kd * kLn2Over32Hi) - kd * kLn2Over32Lo;
    const double r2 = r * r;
    // exp r - 1, to r^6/6!: the next term is below 2^-58 of the result.
    const double p =
        r + r2 * ((0.5 + r * kInvFactorial[3]) +
                  r2 * ((kInvFactorial[4] + r * kInvFactorial[5]) + r2 * kInvFactorial[6]));
    const Split &t = kTwoToJOver32[k & 31];
    const double twoToM = std::bit_cast<double>(static_cast<std::uint64_t>((k >> 5) + 1023) << 52);
    return (t.hi + (t.lo + t.hi * p)) * twoToM;
}

double Log(double x)
{
    if (!(x >= DBL_MIN && x <= DBL_MAX))
        return std::log(x);
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t fromOffset = bits - kLogOffset;
    const auto e = static_cast<std::int64_t>(fromOffset) >> 52;
    const double m = std::bit_cast<double>(bits - (fromOffset & 0xfff0'0000'0000'0000ULL));
    const LogEntry &entry = kLogTable[(fromOffset >> 46) & 63];
    // log x = e log 2 - log invC + log(1 + r), r = m invC - 1, |r| < 1/64, kept exactly as
    // rHi + rLo: m's top 45 bits and its last 8 each times the 8-bit invC.
    const double mHi = std::bit_cast<double>(std::bit_cast<std::uint64_t>(m) & ~0xffULL);
    const double rHi = mHi * entry.invC - 1.0;
    const double rLo = (m - mHi) * entry.invC;
    // log(1 + rHi) - rHi, to rHi^9/9: the next term is below 2^-57 of the result.
    const double r2 = rHi * rHi;
    const double r4 = r2 * r2;
    const double p = r2 * ((-0.5 + rHi * (1.0 / 3)) + r2 * (-0.25 + rHi * 0.2) +
                           r4 * ((-1.0 / 6 + rHi * (1.0 / 7)) + r2 * (-0.125 + rHi * (1.0 / 9))));
    // log(1 + rHi + rLo) = log(1 + rHi) + rLo / (1 + rHi), and rLo < 2^-44.
    const double tail = rLo * (1.0 - rHi + r2);
    // The head e log2 + log c + rHi summed exactly as hi + its error, the rest added once.
    const double eLn2Hi = static_cast<double>(e) * kLn2Hi;
    const double base = eLn2Hi + entry.logCHi; // |e log 2| > |log c| unless e = 0: exact error
    const double baseError = (eLn2Hi - base) + entry.logCHi;
    const double hi = base + rHi;
    const double back = hi - base;
    const double hiError = (base - (hi - back)) + (rHi - back);
    return hi + (((hiError + baseError) + (static_cast<double>(e) * kLn2Lo + entry.logCLo)) +
                 (p + tail));
}

} // namespace cpugauge::WhetstoneMath

#endif
