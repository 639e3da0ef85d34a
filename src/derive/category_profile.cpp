// Subject-category profile: counts the rows of wc.dbf per built-in category
// through a prefix seek on wc10.dbf, and writes the counts as the vector file
// wc10.vec through the alternate capture.
#include "derive/category_profile.h"

#include <string>

#include "base/value.h"
#include "derive/batch.h"

namespace wosnet {

// Turns the rows of wc.dbf into one count per name in this list. The list is first written as
// table rows, then each category row is looked up among them and raises a count, and finally the
// counts are printed in list order. The steps share the profile table, which stays open in area 1
// from one step to the next, so they must run in that order. Position carries the meaning in the
// output: wc10.vec holds no names, so inserting or moving a name here shifts which category a
// value belongs to.
const std::array<std::string_view, kCategoryCount> kCategories = {
    "ACOUSTICS",
    "AGRICULTURAL ECONOMICS & POLICY",
    "AGRICULTURAL ENGINEERING",
    "AGRICULTURE, DAIRY & ANIMAL SCIENCE",
    "AGRICULTURE, MULTIDISCIPLINARY",
    "AGRONOMY",
    "ALLERGY",
    "ANATOMY & MORPHOLOGY",
    "ANDROLOGY",
    "ANESTHESIOLOGY",
    "ANTHROPOLOGY",
    "AREA STUDIES",
    "ASTRONOMY & ASTROPHYSICS",
    "AUTOMATION & CONTROL SYSTEMS",
    "BEHAVIORAL SCIENCES",
    "BIOCHEMICAL RESEARCH METHODS",
    "BIOCHEMISTRY & MOLECULAR BIOLOGY",
    "BIODIVERSITY CONSERVATION",
    "BIOLOGY",
    "BIOPHYSICS",
    "BIOTECHNOLOGY & APPLIED MICROBIOLOGY",
    "BUSINESS",
    "BUSINESS, FINANCE",
    "CARDIAC & CARDIOVASCULAR SYSTEMS",
    "CELL & TISSUE ENGINEERING",
    "CELL BIOLOGY",
    "CHEMISTRY, ANALYTICAL",
    "CHEMISTRY, APPLIED",
    "CHEMISTRY, INORGANIC & NUCLEAR",
    "CHEMISTRY, MEDICINAL",
    "CHEMISTRY, MULTIDISCIPLINARY",
    "CHEMISTRY, ORGANIC",
    "CHEMISTRY, PHYSICAL",
    "CLINICAL NEUROLOGY",
    "COMMUNICATION",
    "COMPUTER SCIENCE, ARTIFICIAL INTELLIGENCE",
    "COMPUTER SCIENCE, CYBERNETICS",
    "COMPUTER SCIENCE, HARDWARE & ARCHITECTURE",
    "COMPUTER SCIENCE, INFORMATION SYSTEMS",
    "COMPUTER SCIENCE, INTERDISCIPLINARY APPLICATIONS",
    "COMPUTER SCIENCE, SOFTWARE ENGINEERING",
    "COMPUTER SCIENCE, THEORY & METHODS",
    "CONSTRUCTION & BUILDING TECHNOLOGY",
    "CRIMINOLOGY & PENOLOGY",
    "CRITICAL CARE MEDICINE",
    "CRYSTALLOGRAPHY",
    "CULTURAL STUDIES",
    "DEMOGRAPHY",
    "DENTISTRY, ORAL SURGERY & MEDICINE",
    "DERMATOLOGY",
    "DEVELOPMENTAL BIOLOGY",
    "ECOLOGY",
    "ECONOMICS",
    "EDUCATION & EDUCATIONAL RESEARCH",
    "EDUCATION, SCIENTIFIC DISCIPLINES",
    "EDUCATION, SPECIAL",
    "ELECTROCHEMISTRY",
    "EMERGENCY MEDICINE",
    "ENDOCRINOLOGY & METABOLISM",
    "ENERGY & FUELS",
    "ENGINEERING, AEROSPACE",
    "ENGINEERING, BIOMEDICAL",
    "ENGINEERING, CHEMICAL",
    "ENGINEERING, CIVIL",
    "ENGINEERING, ELECTRICAL & ELECTRONIC",
    "ENGINEERING, ENVIRONMENTAL",
    "ENGINEERING, GEOLOGICAL",
    "ENGINEERING, INDUSTRIAL",
    "ENGINEERING, MANUFACTURING",
    "ENGINEERING, MARINE",
    "ENGINEERING, MECHANICAL",
    "ENGINEERING, MULTIDISCIPLINARY",
    "ENGINEERING, OCEAN",
    "ENGINEERING, PETROLEUM",
    "ENTOMOLOGY",
    "ENVIRONMENTAL SCIENCES",
    "ENVIRONMENTAL STUDIES",
    "ERGONOMICS",
    "ETHICS",
    "ETHNIC STUDIES",
    "EVOLUTIONARY BIOLOGY",
    "FAMILY STUDIES",
    "FISHERIES",
    "FOOD SCIENCE & TECHNOLOGY",
    "FORESTRY",
    "GASTROENTEROLOGY & HEPATOLOGY",
    "GENETICS & HEREDITY",
    "GEOCHEMISTRY & GEOPHYSICS",
    "GEOGRAPHY",
    "GEOGRAPHY, PHYSICAL",
    "GEOLOGY",
    "GEOSCIENCES, MULTIDISCIPLINARY",
    "GERIATRICS & GERONTOLOGY",
    "GERONTOLOGY",
    "HEALTH CARE SCIENCES & SERVICES",
    "HEALTH POLICY & SERVICES",
    "HEMATOLOGY",
    "HISTORY",
    "HISTORY & PHILOSOPHY OF SCIENCE",
    "HISTORY OF SOCIAL SCIENCES",
    "HORTICULTURE",
    "HOSPITALITY, LEISURE, SPORT & TOURISM",
    "IMAGING SCIENCE & PHOTOGRAPHIC TECHNOLOGY",
    "IMMUNOLOGY",
    "INDUSTRIAL RELATIONS & LABOR",
    "INFECTIOUS DISEASES",
    "INFORMATION SCIENCE & LIBRARY SCIENCE",
    "INSTRUMENTS & INSTRUMENTATION",
    "INTEGRATIVE & COMPLEMENTARY MEDICINE",
    "INTERNATIONAL RELATIONS",
    "LAW",
    "LIMNOLOGY",
    "LINGUISTICS",
    "MANAGEMENT",
    "MARINE & FRESHWATER BIOLOGY",
    "MATERIALS SCIENCE, BIOMATERIALS",
    "MATERIALS SCIENCE, CERAMICS",
    "MATERIALS SCIENCE, CHARACTERIZATION & TESTING",
    "MATERIALS SCIENCE, COATINGS & FILMS",
    "MATERIALS SCIENCE, COMPOSITES",
    "MATERIALS SCIENCE, MULTIDISCIPLINARY",
    "MATERIALS SCIENCE, PAPER & WOOD",
    "MATERIALS SCIENCE, TEXTILES",
    "MATHEMATICAL & COMPUTATIONAL BIOLOGY",
    "MATHEMATICS",
    "MATHEMATICS, APPLIED",
    "MATHEMATICS, INTERDISCIPLINARY APPLICATIONS",
    "MECHANICS",
    "MEDICAL ETHICS",
    "MEDICAL INFORMATICS",
    "MEDICAL LABORATORY TECHNOLOGY",
    "MEDICINE, GENERAL & INTERNAL",
    "MEDICINE, LEGAL",
    "MEDICINE, RESEARCH & EXPERIMENTAL",
    "METALLURGY & METALLURGICAL ENGINEERING",
    "METEOROLOGY & ATMOSPHERIC SCIENCES",
    "MICROBIOLOGY",
    "MICROSCOPY",
    "MINERALOGY",
    "MINING & MINERAL PROCESSING",
    "MULTIDISCIPLINARY SCIENCES",
    "MYCOLOGY",
    "NANOSCIENCE & NANOTECHNOLOGY",
    "NEUROIMAGING",
    "NEUROSCIENCES",
    "NUCLEAR SCIENCE & TECHNOLOGY",
    "NURSING",
    "NUTRITION & DIETETICS",
    "OBSTETRICS & GYNECOLOGY",
    "OCEANOGRAPHY",
    "ONCOLOGY",
    "OPERATIONS RESEARCH & MANAGEMENT SCIENCE",
    "OPHTHALMOLOGY",
    "OPTICS",
    "ORNITHOLOGY",
    "ORTHOPEDICS",
    "OTORHINOLARYNGOLOGY",
    "PALEONTOLOGY",
    "PARASITOLOGY",
    "PATHOLOGY",
    "PEDIATRICS",
    "PERIPHERAL VASCULAR DISEASE",
    "PHARMACOLOGY & PHARMACY",
    "PHYSICS, APPLIED",
    "PHYSICS, ATOMIC, MOLECULAR & CHEMICAL",
    "PHYSICS, CONDENSED MATTER",
    "PHYSICS, FLUIDS & PLASMAS",
    "PHYSICS, MATHEMATICAL",
    "PHYSICS, MULTIDISCIPLINARY",
    "PHYSICS, NUCLEAR",
    "PHYSICS, PARTICLES & FIELDS",
    "PHYSIOLOGY",
    "PLANNING & DEVELOPMENT",
    "PLANT SCIENCES",
    "POLITICAL SCIENCE",
    "POLYMER SCIENCE",
    "PRIMARY HEALTH CARE",
    "PSYCHIATRY",
    "PSYCHOLOGY",
    "PSYCHOLOGY, APPLIED",
    "PSYCHOLOGY, BIOLOGICAL",
    "PSYCHOLOGY, CLINICAL",
    "PSYCHOLOGY, DEVELOPMENTAL",
    "PSYCHOLOGY, EDUCATIONAL",
    "PSYCHOLOGY, EXPERIMENTAL",
    "PSYCHOLOGY, MATHEMATICAL",
    "PSYCHOLOGY, MULTIDISCIPLINARY",
    "PSYCHOLOGY, PSYCHOANALYSIS",
    "PSYCHOLOGY, SOCIAL",
    "PUBLIC ADMINISTRATION",
    "PUBLIC, ENVIRONMENTAL & OCCUPATIONAL HEALTH",
    "RADIOLOGY, NUCLEAR MEDICINE & MEDICAL IMAGING",
    "REHABILITATION",
    "REMOTE SENSING",
    "REPRODUCTIVE BIOLOGY",
    "RESPIRATORY SYSTEM",
    "RHEUMATOLOGY",
    "ROBOTICS",
    "SOCIAL ISSUES",
    "SOCIAL SCIENCES, BIOMEDICAL",
    "SOCIAL SCIENCES, INTERDISCIPLINARY",
    "SOCIAL SCIENCES, MATHEMATICAL METHODS",
    "SOCIAL WORK",
    "SOCIOLOGY",
    "SOIL SCIENCE",
    "SPECTROSCOPY",
    "SPORT SCIENCES",
    "STATISTICS & PROBABILITY",
    "SUBSTANCE ABUSE",
    "SURGERY",
    "TELECOMMUNICATIONS",
    "THERMODYNAMICS",
    "TOXICOLOGY",
    "TRANSPLANTATION",
    "TRANSPORTATION",
    "TRANSPORTATION SCIENCE & TECHNOLOGY",
    "TROPICAL MEDICINE",
    "URBAN STUDIES",
    "UROLOGY & NEPHROLOGY",
    "VETERINARY SCIENCES",
    "VIROLOGY",
    "WATER RESOURCES",
    "WOMEN'S STUDIES",
    "ZOOLOGY",
};

namespace {

// The profile table must stay open in this area through all three steps, because the later ones
// select the area without opening wc10 again.
constexpr int kProfileArea = 1;
constexpr int kCategoryArea = 2;

// wc10.dbf (sc C 60, number N 6) with one row per category, in list order,
// indexed on `sc`; open in the profile area.
void MakeProfileTable(Store& store) {
  store.Select(kProfileArea);
  // The keyword and category step leaves its own temp.dbf on disk, so the name is cleared before a
  // new structure table is made under it.
  store.EraseFile("temp.dbf");
  store.CreateStructureTable("temp");
  // The width must hold the longest name in kCategories, since a seek can only match what the
  // column stores.
  store.AppendStructureRow("sc", "c", 60);
  // Six digits allow counts up to 999999.
  store.AppendStructureRow("number", "n", 6);
  store.CreateFromStructure("wc10", "temp");

  // All rows are added first and named afterwards. Only `sc` is filled below, so each count starts
  // from the blank `number` field.
  for (int i = 0; i < kCategoryCount; ++i) store.AppendBlank();
  const int sc_field = store.FieldIndex("sc");
  // Appending leaves the table on its last row, so the naming has to start again from the top.
  store.GoTop();
  // There are as many names as blank rows, so one skip per name puts the n-th name in record n.
  for (std::string_view name : kCategories) {
    store.Write(sc_field, name);
    store.Skip();
  }
  // Built once the names are in place, and needed by the seeks in CountCategories.
  store.BuildIndex("sc", "sc");
}

// Adds 1 to the category that the upper-cased, trimmed `wc` of every row of
// wc.dbf finds by prefix seek: an exact name, else the first name that
// begins with the key.
void CountCategories(Store& store) {
  store.Select(kProfileArea);
  // Column numbers are looked up in the selected area, so this one is taken before the switch to
  // the category table.
  const int number_field = store.FieldIndex("number");
  store.Select(kCategoryArea);
  // wc.dbf holds one row per list item, so a document with three categories can raise three
  // counts. The counts add up to matched rows, not to documents.
  store.Use("wc");
  const int wc_field = store.FieldIndex("wc");
  while (!store.Eof()) {
    // The built-in names are upper case, so the key must be too. Trimming lets a short value match
    // as a prefix: "Economics" padded to the column width becomes "ECONOMICS", while "Engineering"
    // becomes "ENGINEERING" and lands on "ENGINEERING, AEROSPACE", the first name that begins with
    // it.
    const std::string key = Upper(TrimTrailing(store.Read(wc_field)));
    store.Select(kProfileArea);
    // A key that no name begins with is passed over without a message. The update changes only
    // `number`, not the indexed `sc`, so the index stays valid during the walk.
    if (store.Seek(key)) store.WriteNumber(number_field, store.ReadNumber(number_field) + 1);
    // The loop's end test and skip must act on wc.dbf again; left in the profile area, they would
    // move through the category names instead.
    store.Select(kCategoryArea);
    store.Skip();
  }
}

// "*Vertices 224", one count per category in list order, then an empty line.
void WriteVector(Store& store) {
  store.Select(kProfileArea);
  // Without the index the walk follows record numbers, which are the list order that the vector's
  // positions stand for.
  store.CloseIndexes();
  store.GoTop();
  store.out().OpenAlternate("wc10.vec");
  store.out().SetAlternate(true);
  // The announced size comes from the constant, while the lines below come from the table; they
  // agree because MakeProfileTable appends exactly kCategoryCount rows.
  store.out().LineOut({"*Vertices " + std::to_string(kCategoryCount)});
  while (!store.Eof()) {
    // A category that was never matched still gets its line, since leaving one out would shift
    // every later value to the wrong vertex.
    store.out().LineOut({TrimTrailing(NumberText(store.ReadNumberValue("number")))});
    store.Skip();
  }
  store.out().LineOut();
  store.out().SetAlternate(false);
  store.out().OpenAlternate("");
}

}  // namespace

// Expects wc.dbf, au.dbf and core.dbf from the earlier import steps, with wc.dbf filled by
// KeywordLists.
void Sc09(Store& store) {
  OperationScope scope(store, "SC09", __LINE__);
  MakeProfileTable(store);
  CountCategories(store);
  WriteVector(store);
  // BatchFile uses areas 1 and 2 for other tables, so the profile's state is cleared first.
  // BatchFile ends with a full reset of its own, so none is needed after it.
  store.FullReset();
  BatchFile(store);
}

}  // namespace wosnet
