// SPDX-License-Identifier: MIT
// The sample-day generator: writes a realistic, deterministic day data file (scrambled report
// text behind a header block) for demonstrations, tests and benchmarks.
//
//   make_sample_day [--typical | --large | --reports N] [--day D] OUTPUT
//
// --typical (the default) writes the day of the embedded sample schedule: eight tracks from
// eight track groups (Aqu, Tam, GPx, Pim, FGx, CDx, WOx, SAx), each with the reports A01, B01,
// X01, E01, E11 and C01 (a further kind that the report list never shows) in this order, and
// X01SAxTurf after X01SAx: 49 reports, some 600 KB. --large writes 1000 reports over every
// track code of the track-group table, about 23 MB; --reports N writes exactly N reports in the
// same way. The day number D defaults to 19099 (Saturday 14 March 2026). The same arguments
// always give the same bytes.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "intake/RaceDate.h"
#include "platform/TextLines.h"

namespace morvanta {
namespace {

// Builds a day of invented race cards, prints them as fixed-column text reports and writes the
// scrambled text behind a header block. main parses the arguments, reportText makes the cards and
// has writeCard print them into one Text, and dataFile pads and scrambles that text for
// replaceFileBytes. One Random with a fixed seed is handed through card building, odds and the
// changes report, so the number and order of draws decide the bytes that follow. A card must be
// complete, odds included, before its reports are written, because they read the same Race and
// Horse records.
constexpr std::size_t kBlockSize = 4096;
constexpr std::uint16_t kDefaultDay = 19099;
constexpr int kLargeReports = 1000;
// Keeps report names inside the 36 indexes of reportName. A card yields at least six reports, so a
// round over 62 tracks gives at least 372, and 4000 reports end by the eleventh round, whose
// highest E index is 10 * 3 + 2 = 32. Raising this limit or the number of E reports per card needs
// the same sum done again.
constexpr int kMaxReports = 4000;

// Code page 437 box drawing.
constexpr char kH = '\xC4', kV = '\xB3', kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0',
               kBottomRight = '\xD9', kDown = '\xC2', kUp = '\xC1', kCross = '\xC5', kLeftT = '\xC3', kRightT = '\xB4';
constexpr char kShade = '\xB1', kBlock = '\xDB', kDot = '\xFA';
// Control bytes inside the text: the form feed opens a page, 0x02 takes its place on the C
// report's marker line, and 0x01 marks where the subscriber's code goes in.
constexpr char kFormFeed = '\x0C', kPageMark = '\x02', kPlaceholder = '\x01';

// Columns of a performance line (counted from 1): the graph's sides, and the reference line.
constexpr std::size_t kGraphLeft = 42, kGraphRight = 64, kReferenceColumn = 51;
// Columns of the odds fields in the A report's odds tables.
constexpr std::size_t kOddsFirst = 70, kOddsLineLength = 80;
// Where the identification of a race begins: late enough to be stamped, early enough for the
// stamp to fit in 80 characters.
constexpr std::size_t kIdColumn = 47;

// Deterministic on every platform: splitmix64 and our own ranges, no library distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // Advances the state on each call, so a draw added, removed or moved shifts every later value
    // and with it the rest of the generated day.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Both ends are included: between(1, 100) can give 1 and 100. hi must not be below lo; with hi
    // = lo - 1 the divisor would be zero.
    int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <class T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        // Indexes by remainder, so resizing or reordering a table changes the output, and a value
        // listed twice is drawn about twice as often.
        return items[next() % N];
    }

private:
    std::uint64_t state_;
};

/// One text line built column by column; columns count from 1, as in the report conventions.
class Line {
public:
    Line& text(std::string_view s) {
        s_.append(s);
        return *this;
    }
    Line& ch(char c, std::size_t count = 1) {
        s_.append(count, c);
        return *this;
    }
    /// Pads with spaces so that the next character lands in `column`.
    Line& at(std::size_t column) {
        // Only pads, never cuts: text that already reaches past the column stays, and the next
        // piece follows directly behind it. at(20) on a shorter line fills it to 19 characters.
        // The column must be at least 1, or the unsigned subtraction wraps.
        if (s_.size() < column - 1) s_.resize(column - 1, ' ');
        return *this;
    }
    // The attribute lets the compiler check arguments against the format; the positions are 2 and
    // 3 because the hidden this pointer counts as 1.
    Line& fmt(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char buf[256];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(buf, sizeof buf, format, args);
        va_end(args);
        // vsnprintf returns the length the whole result would have had, so the count is held to
        // the 255 characters that are really in the buffer. A negative return, meaning a format
        // error, adds nothing.
        if (n > 0) s_.append(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
        return *this;
    }
    /// Cuts or pads to exactly `length` characters.
    Line& width(std::size_t length) {
        // Unlike at, this also cuts, which is what fixes the column of whatever is appended next
        // even when the text before it ran long.
        s_.resize(length, ' ');
        return *this;
    }
    const std::string& str() const { return s_; }

private:
    std::string s_;
};

class Text {
public:
    void reserve(std::size_t n) { s_.reserve(n); }
    void line(std::string_view l) {
        s_.append(l);
        s_.append("\r\n");
    }
    void line(const Line& l) { line(std::string_view(l.str())); }
    void blank() { s_.append("\r\n"); }
    // Hands out a mutable reference so that reportText can move the finished text out instead of
    // copying many megabytes.
    std::string& str() { return s_; }

private:
    std::string s_;
};

// ---------------------------------------------------------------------------------------------
// The day's cards.

struct TrackInfo {
    std::string_view code;
    std::string_view name;
};

// Every track code of the track-group table, with the name the reports print.
constexpr std::array<TrackInfo, 62> kAllTracks = {{
    {"Tam", "Tampa Bay Downs"}, {"Pln", "Pleasanton"},      {"Fer", "Ferndale"},        {"SRx", "Santa Rosa"},
    {"Sac", "Sacramento"},      {"Fno", "Fresno"},          {"SAx", "Santa Anita"},     {"Dmr", "Del Mar"},
    {"LRC", "Los Alamitos"},    {"LAx", "Los Alamitos QH"}, {"Del", "Delaware Park"},   {"Cby", "Canterbury"},
    {"EmD", "Emerald Downs"},   {"GPx", "Gulfstream Park"}, {"GPW", "Gulfstream West"}, {"OTC", "Ocala Training"},
    {"WOx", "Woodbine"},        {"Ind", "Indiana Grand"},   {"APx", "Arlington"},       {"Haw", "Hawthorne"},
    {"FAN", "Fairmount"},       {"Mth", "Monmouth Park"},   {"Med", "Meadowlands"},     {"CDx", "Churchill Downs"},
    {"Kee", "Keeneland"},       {"TPx", "Turfway Park"},    {"ElP", "Ellis Park"},      {"KDx", "Kentucky Downs"},
    {"FGx", "Fair Grounds"},    {"LaD", "Louisiana Downs"}, {"Pim", "Pimlico"},         {"Lrl", "Laurel Park"},
    {"Tim", "Timonium"},        {"Cnl", "Colonial Downs"},  {"Pen", "Penn National"},   {"MVR", "Mahoning Valley"},
    {"Tdn", "Thistledown"},     {"BtP", "Belterra Park"},   {"PrM", "Prairie Meadows"}, {"Prx", "Parx Racing"},
    {"PID", "Presque Isle"},    {"FEx", "Fort Erie"},       {"OPx", "Oaklawn Park"},    {"RPx", "Remington Park"},
    {"WRD", "Will Rogers"},     {"FMT", "Fair Meadows"},    {"Sun", "Sunland Park"},    {"TuP", "Turf Paradise"},
    {"Zia", "Zia Park"},        {"Ril", "Ruidoso"},         {"SrP", "Sam Houston"},     {"LSx", "Lone Star Park"},
    {"Hou", "Houston"},         {"Ret", "Retama Park"},     {"DeD", "Delta Downs"},     {"EvD", "Evangeline"},
    {"CTx", "Charles Town"},    {"Mnr", "Mountaineer"},     {"FLx", "Finger Lakes"},    {"Bel", "Belmont Park"},
    {"Aqu", "Aqueduct"},        {"Sar", "Saratoga"},
}};

// The three lists run in parallel: index i is race i + 1. The turf string therefore needs one
// character per race, blanks included, since sampleCards reads turf[i] for each post time.
struct SampleCard {
    TrackInfo track;
    std::array<std::string_view, 7> posts;
    std::array<std::string_view, 7> distances;
    std::string_view turf;  ///< "T" where the race is on the turf
};

// The sample day; its post times, distances and turf races are those of the embedded schedule.
constexpr std::array<SampleCard, 8> kSampleDay = {{
    {{"Aqu", "Aqueduct"},
     {"12:20", "12:50", "1:21", "1:50", "2:22", "2:52", "3:23"},
     {"6.0", "8.0", "6.5", "8.5", "7.0", "9.0", "8.0"},
     "  T  T "},
    {{"Tam", "Tampa Bay Downs"},
     {"12:25", "12:52", "1:20", "1:47", "2:16", "2:44", "3:11"},
     {"5.5", "8.3", "6.0", "8.0", "7.0", "8.5", "6.0"},
     " T   T "},
    {{"GPx", "Gulfstream Park"},
     {"12:35", "1:03", "1:33", "2:02", "2:30", "3:01", "3:31"},
     {"5.0", "8.5", "6.0", "7.5", "8.0", "9.0", "6.5"},
     " T  T T"},
    {{"Pim", "Pimlico"},
     {"12:40", "1:09", "1:37", "2:07", "2:36", "3:04", "3:33"},
     {"6.0", "8.5", "5.0", "8.0", "6.0", "9.5", "7.0"},
     "   T   "},
    {{"FGx", "Fair Grounds"},
     {"12:47", "1:17", "1:46", "2:17", "2:47", "3:16", "3:46"},
     {"6.0", "8.3", "5.5", "8.0", "6.0", "9.0", "8.5"},
     "  T  T "},
    {{"CDx", "Churchill Downs"},
     {"1:02", "1:33", "2:05", "2:35", "3:08", "3:39", "4:13"},
     {"6.0", "8.5", "6.5", "7.0", "8.0", "9.0", "10.0"},
     " T  T  "},
    {{"WOx", "Woodbine"},
     {"1:08", "1:37", "2:07", "2:35", "3:06", "3:35", "4:05"},
     {"6.0", "8.5", "6.5", "9.0", "7.0", "8.0", "10.0"},
     "  T T  "},
    {{"SAx", "Santa Anita"},
     {"3:30", "4:00", "4:31", "5:00", "5:30", "6:02", "6:32"},
     {"6.5", "8.0", "5.5", "8.5", "6.0", "9.0", "8.0"},
     " T  T T"},
}};

constexpr std::array<std::string_view, 24> kNameFirst = {
    "Harbor",   "Coral",  "Dunmore", "Little",  "Silver",  "Quiet", "Royal",  "Copper",
    "Northern", "Velvet", "Golden",  "Prairie", "Storm",   "Lucky", "Amber",  "Midnight",
    "Rapid",    "Cedar",  "Misty",   "Iron",    "Crimson", "Broad", "Winter", "Tall"};
constexpr std::array<std::string_view, 24> kNameSecond = {
    "Lantern", "Verse", "Quarry", "Wren",  "Comet", "Harbor", "Decree", "Penny",  "Light",  "Thunder", "Arrow", "Echo",
    "Ridge",   "Charm", "Meadow", "Rider", "Tide",  "Summit", "Rain",   "Legend", "Dancer", "Sky",     "Court", "Tale"};
constexpr std::array<std::string_view, 20> kPeople = {"Okafor",    "Lindqvist", "Pacheco",  "Whitcombe", "Ferreira",
                                                      "Abernathy", "Halvorsen", "Mercado",  "Delacroix", "Brennan",
                                                      "Sato",      "Novak",     "Quintero", "Ashworth",  "Kowalski",
                                                      "Oyelaran",  "Marchetti", "Dunleavy", "Reyes",     "Thornbury"};
constexpr std::array<std::string_view, 6> kConditions = {"Maiden Special Weight", "Claiming 25000", "Allowance 62000",
                                                         "Starter Allowance",     "Claiming 16000", "Stakes 100000"};
// The repeats are weights: "ft" fills four of the seven places, so about four in seven dirt races
// get it.
constexpr std::array<std::string_view, 7> kDirtGoing = {"ft", "ft", "ft", "gd", "sy", "my", "ft"};
constexpr std::array<std::string_view, 5> kTurfGoing = {"fm", "fm", "gd", "yl", "sf"};
constexpr std::array<std::string_view, 10> kDistances = {"5.0", "5.5", "6.0", "6.5", "7.0",
                                                         "8.0", "8.3", "8.5", "9.0", "10.0"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One earlier start of a horse. The gap points forward in time, to the next newer race, so the
// days off before a given race are stored in the next older entry; figureCell and writeHorse both
// depend on this.
struct PastRace {
    int gap = 0;  ///< days from this race to the horse's next one (to today's race for the newest)
    std::uint16_t day = 0;
    int race = 0;
    std::string_view track;
    int trackSpeed = 0;
    std::string_view going;
    std::string_view distance;
    char surface = ' ';
    std::array<int, 3> pace{};
    int figure = 0;
    int beaten = 0;
    int notBeaten = 0;
    std::array<int, 3> strength{};
};

// One runner of today's race. The names of people are views into the constant kPeople table, so
// they stay valid for the whole run, whereas the horse's name is put together and owned here.
struct Horse {
    std::string name;
    int age = 3;
    char sex = '^';
    std::string_view trainer, formerTrainer, jockey;
    int totalEffort = 0;
    std::array<int, 3> pace{};   ///< early, middle, late: averages of the last five races
    std::vector<PastRace> past;  ///< newest first
    double morningLine = 0, fairOdds = 0;
    int classRating = 0, power = 0, winPercent = 0;
};

struct Race {
    int number = 0;
    std::string post;
    std::string distance;
    bool turf = false;
    std::string_view conditions;
    int par = 0;
    int id = 0;
    std::vector<Horse> field;
};

struct Card {
    TrackInfo track;
    int number = 1;  ///< the card of this track: 1 for the first
    std::vector<Race> races;
};

// Gives seven characters, such as 14Mar26 for day 19099. The performance lines count on this width
// for the columns behind the date.
std::string dateText(std::uint16_t day) {
    const CalendarDate d = DayToDate(day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%.3s%02d", d.day, kMonths[static_cast<std::size_t>(d.month - 1)].data(),
                  d.year % 100);
    return buf;
}

// Holds ratings to two digits, which the %2d and %3d columns of the reports rely on.
int rating(int value) { return std::clamp(value, 40, 99); }

// Draws a hidden ability around the race's par and scatters the ratings around it, so a horse's
// figures, pace and effort agree roughly with each other. The race's par and turf flag must be set
// before the call. Past races are made from the newest backwards, each dated by subtracting its
// gap from the date before.
Horse makeHorse(Random& rng, const Race& race, std::string_view home, std::uint16_t raceDay, int pastCount) {
    Horse h;
    // One draw to a statement where two would be unsequenced: compilers order them differently.
    const std::string_view second = rng.pick(kNameSecond);
    h.name = std::string(rng.pick(kNameFirst)) + " " + std::string(second);
    h.age = rng.between(2, 7);
    h.sex = rng.chance(40) ? '+' : '^';
    h.trainer = rng.pick(kPeople);
    h.formerTrainer = rng.chance(70) ? h.trainer : rng.pick(kPeople);
    h.jockey = rng.pick(kPeople);
    const int ability = race.par + rng.between(-12, 10);
    int date = raceDay;
    int sum[3] = {0, 0, 0};
    for (int i = 0; i < pastCount; ++i) {
        PastRace p;
        // About 8 in 100 gaps are layoffs of 90 to 200 days. The reports treat 90 days as the
        // threshold for their layoff marks, and ordinary gaps stop at 45, so the two kinds cannot
        // be confused.
        p.gap = rng.chance(8) ? rng.between(90, 200) : i == 0 ? rng.between(10, 40) : rng.between(12, 45);
        date -= p.gap;
        // With a small --day the running date can fall below zero; holding it at day 0 stops the
        // unsigned conversion from wrapping to a date far in the future. The gap itself keeps its
        // drawn value.
        p.day = static_cast<std::uint16_t>(std::max(date, 0));
        p.race = rng.between(1, 11);
        p.track = rng.chance(70) ? home : kAllTracks[rng.next() % kAllTracks.size()].code;
        p.trackSpeed = rng.between(-4, 4);
        // For a turf race about 80 in 100 past starts get 'T' and the rest split evenly between
        // 'i' and 't'; for a dirt race about 6 in 100 get '*'. The next line picks the going table
        // by this character, so the surface has to be drawn first.
        p.surface = race.turf ? (rng.chance(80) ? 'T' : rng.chance(50) ? 'i' : 't') : (rng.chance(6) ? '*' : ' ');
        p.going = p.surface == ' ' || p.surface == '*' ? rng.pick(kDirtGoing) : rng.pick(kTurfGoing);
        p.distance = rng.pick(kDistances);
        p.figure = rating(ability + rng.between(-9, 8));
        for (std::size_t k = 0; k < 3; ++k) {
            p.pace[k] = rating(ability + rng.between(-8, 8));
            // Index 0 is the newest race, so only the five latest starts enter the averages.
            if (i < 5) sum[k] += p.pace[k];
        }
        const int runners = rng.between(5, 12);
        // The two counts add up to the other runners: with 8 runners and 2 not beaten, 5 were
        // beaten.
        p.notBeaten = rng.between(0, runners - 1);
        p.beaten = runners - 1 - p.notBeaten;
        const int top = p.figure + rng.between(-4, 4);
        // Several draws in one statement are fine here because the elements of a braced list are
        // evaluated from left to right; as function arguments their order would be open and the
        // output could differ between compilers.
        p.strength = {rating(top), rating(top + rng.between(-3, 3)), rating(race.par + rng.between(-3, 3))};
        h.past.push_back(p);
    }
    // A first starter has no races to average, so the check avoids dividing by zero and the pace
    // is drawn from the ability instead.
    const int counted = std::min(pastCount, 5);
    for (std::size_t k = 0; k < 3; ++k) h.pace[k] = counted ? sum[k] / counted : rating(ability);
    h.totalEffort = rating(ability + rng.between(-3, 3));
    h.classRating = rating(ability + rng.between(-5, 5));
    h.power = rating(ability + rng.between(-6, 6));
    h.winPercent = rng.between(0, 32);
    return h;
}

// Morning line and fair odds from the horses' chances; the fair odds add up to one.
void setOdds(Random& rng, Race& race) {
    std::vector<double> weight;
    double total = 0;
    for (const Horse& h : race.field) {
        double w = 1.0;
        // Each full four points of total effort above par - 20 multiply the weight by 1.35. With
        // effort 90 and par 80, (90 - 80 + 20) / 4 gives 7 steps and a weight of about 8.2; a
        // horse more than 16 points below par keeps 1.0. Repeated multiplication also avoids a
        // call to pow.
        for (int k = 0; k < (h.totalEffort - race.par + 20) / 4; ++k) w *= 1.35;
        weight.push_back(w);
        total += w;
    }
    static constexpr std::array<double, 16> kLines = {0.8, 1.0, 1.5, 2.0, 2.5,  3.0,  3.5,  4.0,
                                                      4.5, 5.0, 6.0, 8.0, 10.0, 12.0, 15.0, 20.0};
    for (std::size_t i = 0; i < race.field.size(); ++i) {
        const double chance = weight[i] / total;
        // Odds of 3.0 stand for a chance of one in four. The cap at 99.9 keeps the printed value
        // inside its four characters.
        race.field[i].fairOdds = std::min(99.9, 1.0 / chance - 1.0);
        // The chance is raised by 18 percent, which shortens the odds, and then moved by up to one
        // point either way. A chance of 0.25 gives about 2.4 before that shift, and with no shift
        // the loop below settles on 2.5, the first listed line that is not smaller.
        const double rough = 1.0 / (chance * 1.18) - 1.0 + rng.between(-10, 10) / 10.0;
        double line = kLines.back();
        for (double l : kLines) {
            if (l >= rough) {
                line = l;
                break;
            }
        }
        // Beyond the longest listed line the search finds nothing, so 30 is used up to a rough
        // value of 40 and 50 above it.
        if (rough > 20.0) line = rough > 40.0 ? 50.0 : 30.0;
        race.field[i].morningLine = line;
    }
}

// Builds one race in a fixed order: par comes before the horses, whose ratings are drawn around
// it, and the odds come after the whole field is there, because a chance is a share of the total
// weight. fieldMin must be at least 1, since writeA and writeC take a horse from the field without
// checking that there is one.
Race makeRace(Random& rng, std::string_view home, int number, std::string post, std::string distance, bool turf,
              std::uint16_t raceDay, int fieldMin, int fieldMax, int id) {
    Race r;
    r.number = number;
    r.post = std::move(post);
    r.distance = std::move(distance);
    r.turf = turf;
    r.conditions = rng.pick(kConditions);
    r.par = rng.between(72, 92);
    r.id = id;
    const int runners = rng.between(fieldMin, fieldMax);
    for (int i = 0; i < runners; ++i) {
        // Some horses have a long record (more races than any performance limit shows), some
        // a short one, first starters none at all.
        const int past = rng.chance(30) ? rng.between(15, 20) : rng.chance(90) ? rng.between(2, 13) : 0;
        r.field.push_back(makeHorse(rng, r, home, raceDay, past));
    }
    setOdds(rng, r);
    return r;
}

// Computes the number from day, track initial, card and race without drawing from the generator.
// The result lies between 1000 and 9999, so it fills exactly four digits. For Aqu, card 1, race 1
// on day 19099 the sum is 713298, its remainder by 9000 is 2298, and the number is 3298.
int raceId(const Card& card, int race, std::uint16_t day) {
    return static_cast<int>((static_cast<unsigned>(day) * 37u + static_cast<unsigned>(card.track.code[0]) * 101u +
                             static_cast<unsigned>(card.number) * 53u + static_cast<unsigned>(race) * 17u) %
                            9000u) +
           1000;
}

// Takes the fixed post times, distances and surfaces from the table and draws only what makeRace
// adds: conditions, par and fields of 6 to 10 horses. All eight cards are made before any report
// is written.
std::vector<Card> sampleCards(Random& rng, std::uint16_t day) {
    std::vector<Card> cards;
    for (const SampleCard& s : kSampleDay) {
        Card c{s.track, 1, {}};
        for (std::size_t i = 0; i < s.posts.size(); ++i)
            c.races.push_back(makeRace(rng, s.track.code, static_cast<int>(i + 1), std::string(s.posts[i]),
                                       std::string(s.distances[i]), s.turf[i] == 'T', day, 6, 10,
                                       raceId(c, static_cast<int>(i + 1), day)));
        cards.push_back(std::move(c));
    }
    return cards;
}

// Makes a card of 9 to 12 races for any track. The first post is up to 40 minutes after noon on
// card 1, 16:30 on card 2 and 21:00 on card 3; card 4 starts from noon again.
Card generatedCard(Random& rng, const TrackInfo& track, int number, std::uint16_t day) {
    Card c{track, number, {}};
    const int races = rng.between(9, 12);
    // Later cards of a track are twilight and night cards.
    int minutes = 12 * 60 + rng.between(0, 8) * 5 + ((number - 1) % 3) * 270;
    for (int i = 1; i <= races; ++i) {
        // Turns minutes since midnight into a twelve-hour clock without a morning or evening mark:
        // 795 prints as 1:15, and hours that are a multiple of 12 print as 12 instead of 0.
        const int h = (minutes / 60) % 12 == 0 ? 12 : (minutes / 60) % 12;
        char post[8];
        std::snprintf(post, sizeof post, "%d:%02d", h, minutes % 60);
        const bool turf = rng.chance(25);
        const std::string distance(rng.pick(kDistances));
        c.races.push_back(makeRace(rng, track.code, i, post, distance, turf, day, 8, 13, raceId(c, i, day)));
        minutes += rng.between(24, 33);
    }
    return c;
}

// ---------------------------------------------------------------------------------------------
// The reports.

// A report name: the type letter, two characters, the track code and the rest. The shadow copy
// takes the place of the third character, so what tells the reports of one track and kind apart
// is the second: its index from 0 to Z, with "1" after it.
std::string reportName(char type, int index, const Card& card, std::string_view rest = {}) {
    static constexpr std::string_view kIndex = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // An index past Z has no character to stand for it. The exception reaches main before anything
    // is written to the output, so no day with clashing names comes out. In range, index 0 for Aqu
    // with type A gives A01Aqu.
    if (index < 0 || static_cast<std::size_t>(index) >= kIndex.size())
        throw std::runtime_error("too many reports of one kind for one track");
    std::string name;
    name.push_back(type);
    name.push_back(kIndex[static_cast<std::size_t>(index)]);
    name.push_back('1');
    name.append(card.track.code);
    name.append(rest);
    return name;
}

// Opens a report with two lines. The page byte is in column 1, '@' in column 2 and the name from
// column 3; title, track and date follow at fixed columns.
void markerLine(Text& t, char pageByte, const std::string& name, std::string_view title, const Card& card,
                std::uint16_t day) {
    Line l;
    l.ch(pageByte).ch('@').text(name).at(20).text(title).at(40).text(card.track.name).at(62).text(DayToDateText(day));
    t.line(l);
    // The subscriber's code replaces the placeholder and the three bytes after it.
    Line s;
    s.text("  Velmoor Data").at(40).text("Subscriber: ").ch(kPlaceholder).text("###");
    t.line(s);
}

// Starts a new page inside the current report. It leaves out the '@' and the name, which only
// markerLine writes, so the page still belongs to the report above.
void continuationLine(Text& t, std::string_view title, const Card& card, int page) {
    Line l;
    l.ch(kFormFeed).at(20).text(title).at(40).text(card.track.name).at(62).fmt("page %d", page);
    t.line(l);
}

void idLine(Text& t, const Card& card, const Race& race) {
    Line l;
    l.fmt("  Race %d", race.number)
        .at(12)
        .text(card.track.name)
        .at(30)
        .fmt("%sf %s", race.distance.c_str(), race.turf ? "Turf" : "Dirt");
    // Cutting or padding to 46 characters puts "ID: " at column 47 and the four digits at 51 to
    // 54, whatever the lengths of the track name and distance.
    l.width(kIdColumn - 1).fmt("ID: %04d", race.id);
    t.line(l);
}

// Returns exactly four characters with the decimal point in the third place: 12.0 stays as it is,
// and 0.8 becomes two blanks and ".8". The borders of the odds table are drawn to match that
// point.
std::string oddsField(double value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4.1f", value);
    std::string f(buf);
    f.resize(4, ' ');
    // Written as the odds re-normalisation writes them: a leading zero is left out.
    if (f[0] == ' ' && f[1] == '0') f[1] = ' ';
    return f;
}

// The marks of a speed figure: the going or a change, then best / second best of the field.
std::string figureCell(const PastRace& p, const PastRace* before, char rank) {
    char mark = ' ';
    if (p.surface == 'T' || p.surface == 'i' || p.surface == 't') {
        mark = '-';
    } else if (p.going == "sy" || p.going == "my") {
        mark = '.';
    }
    // before is the next older race, and its gap is the time off that ended with this race. A
    // layoff mark therefore replaces a mark for the surface or going.
    if (before && before->gap >= 90) mark = '/';
    char buf[8];
    std::snprintf(buf, sizeof buf, "%3d%c%c", p.figure, mark, rank);
    return buf;
}

// Prints each race as a table of recent figures and odds, with a new page after every fourth race.
// The stars and plusses compare horses across the field, so the best figures are worked out for
// all runners before the first row is written.
void writeA(Text& t, const Card& card, std::uint16_t day) {
    markerLine(t, kFormFeed, reportName('A', card.number - 1, card), "A-REPORT", card, day);
    t.blank();
    int page = 1;
    for (std::size_t r = 0; r < card.races.size(); ++r) {
        const Race& race = card.races[r];
        if (r > 0 && r % 4 == 0) continuationLine(t, "A-REPORT", card, ++page);
        idLine(t, card, race);
        t.line(Line().fmt("  Post %s", race.post.c_str()).at(20).text(race.conditions).at(48).fmt("Par %d", race.par));
        t.blank();

        // Best and second best of the last two races in the field: the stars and plusses.
        std::vector<int> best(race.field.size(), 0);
        for (std::size_t i = 0; i < race.field.size(); ++i)
            for (std::size_t k = 0; k < std::min<std::size_t>(2, race.field[i].past.size()); ++k)
                best[i] = std::max(best[i], race.field[i].past[k].figure);
        std::vector<int> order(best.begin(), best.end());
        // Sorting through reverse iterators puts the highest figure first. When two horses share
        // the top figure, order[0] and order[1] are equal, so both get a star and no plus is
        // given.
        std::sort(order.rbegin(), order.rend());

        t.line(Line().at(kOddsFirst).text("  ML Fair"));
        // The odds header: its border has a tee above the point of each odds column.
        Line head;
        head.text(" PP  Horse")
            .at(27)
            .text("  E   M   L")
            .at(41)
            .text("Speed figures, old to new")
            .width(kOddsFirst - 4);
        // Continues from column 67. The two tees land in columns 72 and 77, directly above the
        // decimal points of odds fields that start at columns 70 and 75, and the rule ends at
        // column 80. Moving kOddsFirst moves header and fields together, but a new field width
        // needs this line changed too.
        head.ch(kH, 3).ch(kH, 2).ch(kDown).ch(kH, 4).ch(kDown).ch(kH).ch(kH, 2);
        t.line(head);
        for (std::size_t i = 0; i < race.field.size(); ++i) {
            const Horse& horse = race.field[i];
            Line l;
            l.fmt(" %2zu  %s", i + 1, horse.name.c_str())
                .at(27)
                .fmt("%3d %3d %3d", horse.pace[0], horse.pace[1], horse.pace[2]);
            l.at(41);
            const std::size_t shown = std::min<std::size_t>(5, horse.past.size());
            // Counts down so that the oldest of the shown races comes first. The test before the
            // decrement lets the unsigned index reach 0 and stop without wrapping.
            for (std::size_t k = shown; k-- > 0;) {
                char rank = ' ';
                // Only the last two races can be marked, because best was taken from those alone;
                // an older race with the same figure stays plain.
                if (k < 2 && horse.past[k].figure == best[i] && !order.empty()) {
                    if (best[i] == order[0])
                        rank = '*';
                    else if (order.size() > 1 && best[i] == order[1])
                        rank = '+';
                }
                l.text(figureCell(horse.past[k], k + 1 < horse.past.size() ? &horse.past[k + 1] : nullptr, rank));
            }
            if (shown == 0) l.text("  first start");
            // Up to five cells of five characters run from column 41 to 65, so this pads to column
            // 69 and the morning line starts at 70.
            l.width(kOddsFirst - 1).text(oddsField(horse.morningLine)).ch(' ').text(oddsField(horse.fairOdds));
            l.width(kOddsLineLength);
            t.line(l);
        }
        t.blank();
        // The strict comparison leaves a tie with the horse listed first.
        const Horse* leader = &race.field.front();
        for (const Horse& horse : race.field)
            if (horse.pace[0] > leader->pace[0]) leader = &horse;
        t.line(Line().text("  Early pace: ").text(leader->name).fmt("  (%d)", leader->pace[0]));
        t.line(
            Line().fmt("  Field of %zu", race.field.size()).at(20).fmt("Par %d  Post %s", race.par, race.post.c_str()));
        t.blank();
    }
}

// Draws one horizontal border: the given left corner, a run of rules for each cell, the middle
// piece between cells and the right corner after the last one.
void boxRule(Line& l, char left, char mid, char right, const std::array<std::size_t, 7>& widths) {
    l.text("  ").ch(left);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        l.ch(kH, widths[i]);
        l.ch(i + 1 < widths.size() ? mid : right);
    }
}

void writeB(Text& t, const Card& card, std::uint16_t day) {
    markerLine(t, kFormFeed, reportName('B', card.number - 1, card), "B-REPORT", card, day);
    t.blank();
    // Cell widths without the vertical bars. They must agree with the formats of the heading and
    // of the horse rows below: " %-20.20s " fills 22 characters and " %2d%% " fills 5. Changing
    // one alone breaks the alignment of the box.
    static constexpr std::array<std::size_t, 7> kWidths = {4, 22, 5, 5, 12, 12, 5};
    int page = 1;
    for (std::size_t r = 0; r < card.races.size(); ++r) {
        const Race& race = card.races[r];
        if (r > 0 && r % 5 == 0) continuationLine(t, "B-REPORT", card, ++page);
        idLine(t, card, race);
        t.line(Line().fmt("  %s", std::string(race.conditions).c_str()).at(40).fmt("Post %s", race.post.c_str()));
        t.blank();
        Line top, sep, bottom;
        boxRule(top, kTopLeft, kDown, kTopRight, kWidths);
        boxRule(sep, kLeftT, kCross, kRightT, kWidths);
        boxRule(bottom, kBottomLeft, kUp, kBottomRight, kWidths);
        t.line(top);
        Line head;
        head.text("  ").ch(kV).fmt("%-4s", " PP").ch(kV).fmt("%-22s", " Horse").ch(kV).fmt("%-5s", " Cls").ch(kV);
        head.fmt("%-5s", " Pwr")
            .ch(kV)
            .fmt("%-12s", " Jockey")
            .ch(kV)
            .fmt("%-12s", " Trainer")
            .ch(kV)
            .fmt("%-5s", " Win");
        head.ch(kV);
        t.line(head);
        t.line(sep);
        for (std::size_t i = 0; i < race.field.size(); ++i) {
            const Horse& h = race.field[i];
            Line l;
            l.text("  ").ch(kV).fmt(" %2zu ", i + 1).ch(kV).fmt(" %-20.20s ", h.name.c_str()).ch(kV);
            l.fmt(" %3d ", h.classRating).ch(kV).fmt(" %3d ", h.power).ch(kV);
            l.fmt(" %-10.10s ", std::string(h.jockey).c_str()).ch(kV).fmt(" %-10.10s ", std::string(h.trainer).c_str());
            l.ch(kV).fmt(" %2d%% ", h.winPercent).ch(kV);
            t.line(l);
        }
        t.line(bottom);
        t.blank();
    }
}

// Lists the four strongest horses of each race run on the chosen surface and skips the other
// races. The sample day calls it a second time for SAx with "Turf" as the rest of the name, which
// is what keeps that report apart from the main track one.
void writeX(Text& t, const Card& card, std::uint16_t day, bool turfCourse, std::string_view rest) {
    markerLine(t, kFormFeed, reportName('X', card.number - 1, card, rest), turfCourse ? "TURF SUMMARY" : "MAIN TRACK",
               card, day);
    t.blank();
    for (const Race& race : card.races) {
        if (race.turf != turfCourse) continue;
        idLine(t, card, race);
        std::vector<const Horse*> top;
        for (const Horse& h : race.field) top.push_back(&h);
        // The stable sort keeps horses of equal effort in field order. With std::sort the order of
        // equals is left to the library, and the same arguments could give different bytes on
        // another platform.
        std::stable_sort(top.begin(), top.end(),
                         [](const Horse* a, const Horse* b) { return a->totalEffort > b->totalEffort; });
        top.resize(std::min<std::size_t>(top.size(), 4));
        for (std::size_t i = 0; i < top.size(); ++i) {
            const Horse& h = *top[i];
            t.line(Line()
                       .fmt("    %zu. %-20s", i + 1, h.name.c_str())
                       .at(32)
                       .fmt("TE %3d   E %3d  M %3d  L %3d", h.totalEffort, h.pace[0], h.pace[1], h.pace[2]));
        }
        t.blank();
    }
}

// Draws the top border from the current end of the line: the corner at column 42, the tee at the
// reference column 51 and the other corner at 64, in line with the sides of the rows below.
void graphStart(Line& l) {
    l.at(kGraphLeft).ch(kTopLeft).ch(kH, kReferenceColumn - kGraphLeft - 1).ch(kDown);
    l.ch(kH, kGraphRight - kReferenceColumn - 1).ch(kTopRight);
}

// Prints one horse of an E report: a heading, then either a note for a first starter or a graph
// with one row per past race. The reference is the race's par, and each bar shows how far a figure
// lies above or below it.
void writeHorse(Text& t, const Horse& h, int reference) {
    Line head;
    const int sinceLast = h.past.empty() ? 0 : h.past.front().gap;
    // The indent before the sex mark grows with age, from none at two years to five blanks at
    // seven. An age under 2 would turn into a huge unsigned count.
    head.fmt("%4d  ", sinceLast).ch(' ', static_cast<std::size_t>(h.age - 2)).ch(h.sex).text(h.name);
    head.at(32).fmt("TE %3d   %s / %s", h.totalEffort, std::string(h.trainer).c_str(),
                    std::string(h.formerTrainer).c_str());
    t.line(head);
    if (h.past.empty()) {
        t.line(Line().text("       first start"));
        return;
    }
    Line cap;
    cap.text("days").at(6).text("date").at(14).text("race").at(20).text("sp cd dist").at(33).text("1  2  3");
    graphStart(cap);
    cap.text(" bt-nb  strength");
    t.line(cap);
    // Rows run from newest to oldest, so an entry's gap belongs between its row and the one above,
    // and that is where the row of plusses goes. The newest race is left out because its gap leads
    // to today's race.
    for (std::size_t i = 0; i < h.past.size(); ++i) {
        const PastRace& p = h.past[i];
        // A layoff between two races: a row of + across the graph.
        if (i > 0 && p.gap >= 90) t.line(Line().at(kGraphLeft).ch('+', kGraphRight - kGraphLeft + 1));
        Line l;
        // The field widths put each value under its caption, with the date at column 6, the race
        // at 14 and the track speed at 20. A string_view need not end in a null, so the distance
        // is copied into a string first, while the track and going are read only up to the given
        // precision.
        l.fmt("%4d %s %2d%.3s %+2d %.2s %4s%c %2d %2d %2d", p.gap, dateText(p.day).c_str(), p.race, p.track.data(),
              p.trackSpeed, p.going.data(), std::string(p.distance).c_str(), p.surface, p.pace[0], p.pace[1],
              p.pace[2]);
        l.width(kGraphLeft - 1).ch(kV);
        // Two points of figure move the bar by one column, and the clamp keeps its end between the
        // sides, in columns 43 to 63. Against a reference of 80, a figure of 88 ends at column 55.
        // A figure of 70 ends at 46, which leaves the dot at column 51 visible beyond the bar.
        const int col = std::clamp(static_cast<int>(kReferenceColumn) + (p.figure - reference) / 2,
                                   static_cast<int>(kGraphLeft) + 1, static_cast<int>(kGraphRight) - 1);
        for (int c = static_cast<int>(kGraphLeft) + 1; c < static_cast<int>(kGraphRight); ++c)
            l.ch(c < col ? kShade : c == col ? kBlock : c == static_cast<int>(kReferenceColumn) ? kDot : ' ');
        // The right side stands in column 64 and the text after it takes 16 characters, so the row
        // ends exactly at column 80. A wider value here would be cut by the call to width.
        l.ch(kV).fmt(" %2d-%-2d  %2d/%2d/%2d", p.beaten, p.notBeaten, p.strength[0], p.strength[1], p.strength[2]);
        t.line(l.width(80));
    }
    Line end;
    end.at(kGraphLeft).ch(kBottomLeft).ch(kH, kReferenceColumn - kGraphLeft - 1).ch(kUp);
    end.ch(kH, kGraphRight - kReferenceColumn - 1).ch(kBottomRight).fmt("  ref %d", reference);
    t.line(end);
}

void raceBox(Text& t, const Race& race, const Card& card, std::uint16_t day) {
    Line inner;
    inner.fmt(" %s   Race %2d  %.3s  %4sf ", DayToDateText(day).c_str(), race.number, card.track.code.data(),
              race.distance.c_str());
    // The box is sized from the finished inner text, so the borders fit any date or distance. The
    // par is printed to the right of the box and does not count towards its width.
    const std::size_t w = inner.str().size();
    t.line(Line().text(" ").ch(kTopLeft).ch(kH, w).ch(kTopRight));
    t.line(Line().text(" ").ch(kV).text(inner.str()).ch(kV).fmt("   %d", race.par));
    t.line(Line().text(" ").ch(kBottomLeft).ch(kH, w).ch(kBottomRight));
}

// Writes the races from first up to but not including last as one report, each on its own page.
// Only the first page gets a marker line with the name; the others continue it.
void writeE(Text& t, const Card& card, std::uint16_t day, int index, std::size_t first, std::size_t last) {
    int page = 1;
    for (std::size_t r = first; r < last; ++r) {
        const Race& race = card.races[r];
        if (r == first)
            markerLine(t, kFormFeed, reportName('E', index, card), "PERFORMANCES", card, day);
        else
            continuationLine(t, "PERFORMANCES", card, ++page);
        t.blank();
        raceBox(t, race, card, day);
        idLine(t, card, race);
        for (const Horse& h : race.field) {
            t.blank();
            writeHorse(t, h, race.par);
        }
        t.blank();
    }
}

void writeC(Text& t, const Card& card, std::uint16_t day, Random& rng) {
    // Changes and scratches: a further report kind, marked with the 0x02 page byte.
    markerLine(t, kPageMark, reportName('C', card.number - 1, card), "CHANGES", card, day);
    t.blank();
    for (const Race& race : card.races) {
        // Each race costs one draw, and a listed race two more, for the horse and the reason.
        // Leaving out this report or changing its races would alter the cards generated after it.
        if (!rng.chance(40)) continue;
        const std::size_t horse = static_cast<std::size_t>(rng.between(0, static_cast<int>(race.field.size()) - 1));
        t.line(Line()
                   .fmt("  Race %2d  #%zu %s", race.number, horse + 1, race.field[horse].name.c_str())
                   .at(44)
                   .text(rng.chance(60) ? "scratched" : "jockey change"));
    }
    t.blank();
}

/// Writes the reports of one card, up to `budget` of them; returns how many were written.
int writeCard(Text& t, Card& card, std::uint16_t day, Random& rng, int budget, bool sample) {
    int written = 0;
    // Asked before each report, so a budget that runs out in the middle of a card ends it after
    // exactly the right number.
    auto room = [&] { return written < budget; };
    const std::size_t races = card.races.size();
    const std::size_t half = (races + 1) / 2;
    // Two or three E reports a card, indexed on from one card to the next.
    const int eParts = races > 9 ? 3 : 2;
    // Three indexes are set aside per card even when it has only two E reports, so names never
    // clash between cards of one track: card 2 starts at index 3, named E31.
    const int eBase = (card.number - 1) * 3;
    if (room()) {
        writeA(t, card, day);
        ++written;
    }
    if (room()) {
        writeB(t, card, day);
        ++written;
    }
    if (room()) {
        writeX(t, card, day, false, {});
        ++written;
    }
    if (sample && card.track.code == "SAx" && room()) {
        writeX(t, card, day, true, "Turf");
        ++written;
    }
    for (int part = 0; part < eParts && room(); ++part) {
        // Splits the races into adjoining ranges without gaps. Seven races in two parts give 4 and
        // 3; ten races in three parts break at 3 and 6 and give 3, 3 and 4.
        const std::size_t first = eParts == 2 ? (part == 0 ? 0 : half) : races * static_cast<std::size_t>(part) / 3;
        const std::size_t last =
            eParts == 2 ? (part == 0 ? half : races) : races * static_cast<std::size_t>(part + 1) / 3;
        writeE(t, card, day, eBase + part, first, last);
        ++written;
    }
    if (room()) {
        writeC(t, card, day, rng);
        ++written;
    }
    return written;
}

// ---------------------------------------------------------------------------------------------
// The data file.

constexpr unsigned char scramble(unsigned char b) { return static_cast<unsigned char>(~((b >> 4) | (b << 4)) & 0xFF); }

// Turns the text into the file image: one plain header block, then the text with each byte
// scrambled by swapping its two halves and inverting the bits, so 0x41 becomes 0xEB. Applying the
// same step again restores the byte. The caller's text is padded in place.
std::string dataFile(std::string& text, std::uint16_t day) {
    // Ctrl-Z fills the last block: the text ends where it does.
    const std::size_t blocks = (text.size() + kBlockSize - 1) / kBlockSize;
    // The header has only two bytes for the block count, so a larger count would be cut and no
    // longer match the data.
    if (blocks > 0xFFFF) throw std::runtime_error("the day is too large for one data file");
    // 5000 bytes of text need 2 blocks and get 3192 fill characters; a text that already ends on a
    // block boundary gets none.
    text.resize(blocks * kBlockSize, '\x1A');
    std::string out(kBlockSize, '\0');
    // Both header numbers are stored low byte first. The count covers the text blocks without this
    // header, and day 19099, which is 0x4A9B, is stored as 9B 4A. The rest of the block stays
    // zero.
    out[0] = static_cast<char>(blocks & 0xFF);
    out[1] = static_cast<char>(blocks >> 8);
    out[2] = static_cast<char>(day & 0xFF);
    out[3] = static_cast<char>(day >> 8);
    std::array<char, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[static_cast<std::size_t>(b)] = static_cast<char>(scramble(static_cast<unsigned char>(b)));
    out.reserve(out.size() + text.size());
    // The cast matters where char is signed: the box-drawing characters lie above 0x7F and would
    // otherwise become negative indexes.
    for (const char c : text) out.push_back(table[static_cast<unsigned char>(c)]);
    return out;
}

// Produces the whole day as plain text. When reports are counted, the budget only cuts off the
// last card, so for the same day a smaller count gives the beginning of the text that a larger
// count gives.
std::string reportText(int reports, bool sample, std::uint16_t day) {
    // The fixed seed makes repeated runs identical. The day does not enter it, so another --day
    // keeps the same draws while dates and race numbers change.
    Random rng(0x5A3D1E0F00C0FFEEULL);
    Text t;
    // Only a size estimate to avoid repeated reallocation; a longer text still grows as needed.
    t.reserve(sample ? 1u << 20 : static_cast<std::size_t>(reports) * 28000u);
    // A banner before the first report, as the day files carry; it belongs to no report.
    t.line(Line().text("VELMOOR DATA  day file  ").text(DayToDateText(day)));
    if (sample) {
        std::vector<Card> cards = sampleCards(rng, day);
        // The budget is far above the 49 reports of the sample day, so every card is written in
        // full.
        for (Card& c : cards) writeCard(t, c, day, rng, kMaxReports, true);
        return std::move(t.str());
    }
    int written = 0;
    // Each pass gives every track one more card, in table order, until enough reports exist. The
    // card number then sets the report index and the starting time.
    for (int number = 1; written < reports; ++number) {
        for (const TrackInfo& track : kAllTracks) {
            if (written >= reports) break;
            Card c = generatedCard(rng, track, number, day);
            // Only the reports still needed are allowed, so the total comes out exact even when
            // the last card is cut short.
            written += writeCard(t, c, day, rng, reports - written, false);
        }
    }
    return std::move(t.str());
}

int usage() {
    std::fprintf(stderr, "usage: make_sample_day [--typical | --large | --reports N] [--day D] OUTPUT\n");
    return 2;
}

// Accepts only a complete decimal number within the limits. An empty string or trailing characters
// fail, and a value too large for long comes back from strtol as the extreme, which is outside the
// limits used here. value is overwritten even on failure, so callers must stop when this returns
// false.
bool parseNumber(const char* s, long lo, long hi, long& value) {
    char* end = nullptr;
    value = std::strtol(s, &end, 10);
    return end && end != s && *end == '\0' && value >= lo && value <= hi;
}

}  // namespace
}  // namespace morvanta

// Returns 0 on success, 1 when building or writing the day fails and 2 for bad arguments. If
// several of --typical, --large and --reports are given, the last one decides.
int main(int argc, char** argv) {
    using namespace morvanta;
    bool sample = true;
    long reports = 0;
    long day = kDefaultDay;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--typical") {
            sample = true;
        } else if (arg == "--large") {
            sample = false;
            reports = kLargeReports;
        } else if (arg == "--reports" && i + 1 < argc) {
            if (!parseNumber(argv[++i], 1, kMaxReports, reports)) {
                std::fprintf(stderr, "make_sample_day: --reports takes a number from 1 to %d\n", kMaxReports);
                return 2;
            }
            sample = false;
        } else if (arg == "--day" && i + 1 < argc) {
            if (!parseNumber(argv[++i], 0, 65535, day)) {
                std::fprintf(stderr, "make_sample_day: --day takes a day number from 0 to 65535\n");
                return 2;
            }
        } else if (!arg.starts_with("-") && !output) {
            // Only the first argument without a leading dash is taken as the output path; a second
            // one ends in the usage text.
            output = argv[i];
        } else {
            // Also reached when --reports or --day comes last, with no value behind it.
            return usage();
        }
    }
    if (!output) return usage();
    try {
        // The casts lose nothing, because parseNumber has already limited both numbers to the
        // range of the narrower types.
        std::string text = reportText(static_cast<int>(reports), sample, static_cast<std::uint16_t>(day));
        // The complete image is built before this call, so an error in generating or packing the
        // day leaves an existing output file as it was.
        replaceFileBytes(output, dataFile(text, static_cast<std::uint16_t>(day)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_day: %s\n", e.what());
        return 1;
    }
    return 0;
}
