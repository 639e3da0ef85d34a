// Writes a synthetic Web of Science "Plain text" export of a requested size,
// deterministic from a seed, with the shape of real exports: header lines,
// optional byte-order mark, CR LF or LF line ends, AU/AF/EM groups with a long
// tail of hyper-authored records, C1 lines with and without [author lists]
// (some longer than 100 bytes), RP lines, cited references with DOIs,
// abstracts of 1-3 KB, keyword and category lists and titles broken over
// continuation lines. Standard library only. --no-hyper leaves the
// hyper-authored tail out (1 record in 1000 with 1000-3000 authors); the other
// records stay as they are.
//
// Usage: generate_export OUTPUT SIZE_BYTES [SEED] [--lf|--crlf] [--bom] [--no-hyper]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kCountries[] = {
    "USA",        "Peoples R China", "England",        "Germany",     "Japan",       "France",
    "Canada",     "Italy",           "Spain",          "Australia",   "South Korea", "Netherlands",
    "Brazil",     "India",           "Switzerland",    "Sweden",      "Scotland",    "Belgium",
    "Poland",     "Taiwan",          "Russia",         "Denmark",     "Austria",     "Israel",
    "Finland",    "Norway",          "Mexico",         "Turkey",      "Portugal",    "Iran",
    "Greece",     "Singapore",       "Czech Republic", "New Zealand", "Ireland",     "South Africa",
    "Argentina",  "Chile",           "Wales",          "Hungary",     "Egypt",       "Saudi Arabia",
    "Luxembourg", "Kuwait"};
const char* const kStates[] = {"MA 02138", "CA 94305", "NY 10027", "IL 60637", "TX 77843",
                               "MD 20742", "WA 98195", "PA 19104", "MI 48109", "GA 30332"};
const char* const kInstitutionWords[] = {"Univ", "Inst",       "Tech",    "Natl",  "Acad",
                                         "Sci",  "Med",        "Coll",    "State", "Res",
                                         "Ctr",  "Polytech",   "Hosp",    "Lab",   "Fdn",
                                         "Soc",  "Max Planck", "Chinese", "Royal", "Imperial"};
const char* const kCities[] = {"Boston",  "Beijing",   "London", "Berlin",    "Tokyo",   "Paris",
                               "Toronto", "Rome",      "Madrid", "Sydney",    "Seoul",   "Utrecht",
                               "Zurich",  "Stockholm", "Oxford", "Cambridge", "Shanghai"};
const char* const kCategories[] = {"Computer Science, Information Systems",
                                   "Information Science & Library Science",
                                   "Physics, Applied",
                                   "Chemistry, Multidisciplinary",
                                   "Engineering, Electrical & Electronic",
                                   "Materials Science, Multidisciplinary",
                                   "Biochemistry & Molecular Biology",
                                   "Oncology",
                                   "Environmental Sciences",
                                   "Mathematics",
                                   "Economics",
                                   "Neurosciences",
                                   "Ecology",
                                   "Physics, Particles & Fields",
                                   "Astronomy & Astrophysics",
                                   "History"};
const char* const kJournals[] = {
    "SCIENTOMETRICS",       "J INFORMETR",        "NATURE",   "SCIENCE",
    "PHYS REV LETT",        "J AM CHEM SOC",      "PLOS ONE", "RES POLICY",
    "J AM SOC INF SCI TEC", "P NATL ACAD SCI USA"};
const char* const kSurnames[] = {
    "Smith",     "Wang",        "Li",    "Zhang",  "Garcia",  "Muller",      "Kim",   "Tanaka",
    "Rossi",     "Martin",      "Jones", "Brown",  "Chen",    "Nguyen",      "Silva", "Kowalski",
    "Johansson", "Leydesdorff", "Park",  "Ivanov", "O'Brien", "van der Berg"};
const char* const kGiven[] = {"Anna", "Peter",  "Wei",   "John", "Maria",  "Hans", "Yuki",
                              "Luca", "Sophie", "Ahmed", "Olga", "Carlos", "Mei",  "Jan"};
const char* const kWords[] = {"network",  "analysis",    "citation",  "science",       "model",
                              "data",     "structure",   "evolution", "collaboration", "impact",
                              "dynamics", "measurement", "patterns",  "research",      "theory"};

class Generator {
 public:
  Generator(uint64_t seed, bool crlf, bool hyper)
      : rng_(seed), eol_(crlf ? "\r\n" : "\n"), hyper_(hyper) {}

  // Skewed pick: low indexes far more often (roughly Zipf-like).
  template <size_t N>
  const char* Pick(const char* const (&list)[N]) {
    double u = uniform_(rng_);
    size_t i = static_cast<size_t>(static_cast<double>(N) * u * u * u);
    return list[i < N ? i : N - 1];
  }
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::string Words(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (i) s += ' ';
      s += Pick(kWords);
    }
    return s;
  }

  void Line(std::string& out, const std::string& tag, const std::string& text) {
    out += tag;
    out += text;
    out += eol_;
  }

  std::string Record(int index) {
    std::string out;
    Line(out, "PT ", "J");
    int authors = Range(1, 20);
    if (Range(0, 999) == 0) {  // hyper-authored tail
      const int many = Range(1000, 3000);
      if (hyper_) authors = many;
    }
    std::vector<std::string> shorts, fulls;
    for (int a = 0; a < authors; ++a) {
      std::string surname = Pick(kSurnames);
      std::string given = Pick(kGiven);
      if (authors > 50) surname += std::to_string(a);
      shorts.push_back(surname + ", " + given.substr(0, 1));
      fulls.push_back(surname + ", " + given);
    }
    for (size_t a = 0; a < shorts.size(); ++a) Line(out, a ? "   " : "AU ", shorts[a]);
    for (size_t a = 0; a < fulls.size(); ++a) Line(out, a ? "   " : "AF ", fulls[a]);
    std::string title = Words(Range(6, 40));
    // Titles run over continuation lines in real exports.
    for (size_t pos = 0, first = 1; pos < title.size(); first = 0) {
      size_t len = std::min<size_t>(title.size() - pos, 70);
      Line(out, first ? "TI " : "   ", title.substr(pos, len));
      pos += len;
    }
    Line(out, "SO ", std::string(Pick(kJournals)));
    Line(out, "LA ", "English");
    Line(out, "DT ", "Article");
    Line(out, "DE ", Words(1) + "; " + Words(2) + "; " + Words(1));
    Line(out, "ID ", Words(2) + "; " + Words(1));
    Line(out, "AB ", Words(Range(150, 450)));  // 1 to 3 KB on one line
    int addresses = Range(1, std::min(authors, 8));
    for (int c = 0; c < addresses; ++c) {
      std::string country = Pick(kCountries);
      std::string place = country == "USA" ? std::string(Pick(kStates)) + " USA" : country;
      std::string address = std::string(Pick(kInstitutionWords)) + " " + Pick(kCities) + ", Dept " +
                            Words(1) + ", " + Pick(kCities) + ", " + place;
      std::string text = address;
      if (Range(0, 3) != 0) {
        std::string list = "[";
        int named = Range(1, std::min(authors, authors > 50 ? 60 : 5));
        for (int a = 0; a < named; ++a) list += (a ? "; " : "") + fulls[Range(0, authors - 1)];
        text = list + "] " + address;
      }
      Line(out, c ? "   " : "C1 ", text);
    }
    std::string reprint_country = Pick(kCountries);
    Line(out, "RP ",
         shorts[0] + " (reprint author), " + Pick(kInstitutionWords) + " " + Pick(kCities) + ", " +
             Pick(kCities) + ", " + reprint_country + ".");
    Line(out, "EM ", "author" + std::to_string(index) + "@example.org");
    int refs = Range(10, 80);
    for (int r = 0; r < refs; ++r) {
      std::string ref = std::string(Pick(kSurnames)) + " " + Pick(kGiven)[0] + ", " +
                        std::to_string(Range(1950, 2025)) + ", " + Pick(kJournals) + ", V" +
                        std::to_string(Range(1, 400)) + ", P" + std::to_string(Range(1, 9000));
      if (Range(0, 2) != 0)
        ref += ", DOI 10." + std::to_string(Range(1000, 9999)) + "/x" +
               std::to_string(Range(0, 1 << 30));
      Line(out, r ? "   " : "CR ", ref);
    }
    Line(out, "NR ", std::to_string(refs));
    Line(out, "TC ", std::to_string(Range(0, 500)));
    Line(out, "Z9 ", std::to_string(Range(0, 600)));
    Line(out, "PU ", "ELSEVIER");
    Line(out, "SN ", "0138-9130");
    Line(out, "J9 ", Pick(kJournals));
    Line(out, "PY ", std::to_string(Range(1990, 2025)));
    Line(out, "VL ", std::to_string(Range(1, 120)));
    Line(out, "BP ", std::to_string(Range(1, 900)));
    Line(out, "EP ", std::to_string(Range(900, 999)));
    Line(out, "WC ", std::string(Pick(kCategories)) + "; " + Pick(kCategories));
    Line(out, "SC ", "Computer Science; Information Science & Library Science");
    Line(out, "UT ", "WOS:" + std::to_string(100000000000000ULL + index));
    Line(out, "ER", "");
    out += eol_;
    return out;
  }

  const std::string& eol() const { return eol_; }

 private:
  std::mt19937_64 rng_;
  std::uniform_real_distribution<double> uniform_{0.0, 1.0};
  std::string eol_;
  bool hyper_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: generate_export OUTPUT SIZE_BYTES [SEED] [--lf|--crlf] [--bom] "
                 "[--no-hyper]\n";
    return 2;
  }
  uint64_t size = std::strtoull(argv[2], nullptr, 10);
  uint64_t seed = argc > 3 && argv[3][0] != '-' ? std::strtoull(argv[3], nullptr, 10) : 1;
  bool crlf = false, bom = false, hyper = true;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--crlf") crlf = true;
    if (a == "--lf") crlf = false;
    if (a == "--bom") bom = true;
    if (a == "--no-hyper") hyper = false;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "cannot create " << argv[1] << "\n";
    return 1;
  }
  Generator gen(seed, crlf, hyper);
  std::string head;
  if (bom) head += "\xEF\xBB\xBF";
  head += "FN Clarivate Analytics Web of Science" + gen.eol() + "VR 1.0" + gen.eol();
  out << head;
  uint64_t written = head.size();
  for (int index = 1; written < size; ++index) {
    std::string record = gen.Record(index);
    out << record;
    written += record.size();
  }
  out << "EF" << gen.eol();
  return out ? 0 : 1;
}
