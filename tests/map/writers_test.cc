// Tests of the map's file writers: the whole bytes of every file for one
// small hand-made map, the escaping and number rules, and independent readers
// (networkx, python's json, small parsers written from the formats) reading
// the files back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "map/gexf.h"
#include "map/map.h"
#include "map/pajek_partition.h"
#include "map/text.h"
#include "map/vosviewer.h"
#include "network/network_data.h"
#include "test_util.h"

namespace wosnet {
namespace {

// The text with every LF made CR LF (the goldens are written with LF).
std::string Crlf(std::string_view text) {
  // The text must hold bare LFs: an LF that already follows a CR would get a second CR before it,
  // and the comparison with the writers' output would fail.
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// Shorthand for one row of SmallMap. The year and the citations are the same for every vertex, so
// a test that needs other values, or none, changes the returned vertex afterwards.
MapVertex Vertex(uint32_t number, std::string label, int64_t documents, int64_t links,
                 double strength, int64_t whole_strength, double x, double y, uint32_t cluster) {
  MapVertex v;
  // The vertex's number in the whole network, counted from 1, which the files use as its id. It is
  // not the position in map.vertices, by which the links refer to vertices.
  v.number = number;
  v.label = std::move(label);
  v.documents = documents;
  v.links = links;
  v.strength = strength;
  v.whole_strength = whole_strength;
  // The flag, not the value, decides whether a year is written: with it off, map.txt has an empty
  // field and the JSON and GEXF leave the year out.
  v.has_year = true;
  v.year = 2010.25;  // a tie: shown as 2010.2 (to the even digit)
  v.has_citations = true;
  // Also a tie: 3.125 is exact in binary and is shown with two decimals as 3.12, since 2 is the
  // even digit. A writer that rounded half up would give 3.13.
  v.citations = 3.125;
  v.x = x;
  v.y = y;
  v.cluster = cluster;
  return v;
}

// Six of the network's eight vertices (3 and 7 left out) in three clusters:
// a label of Latin-1 origin, one with &, double quotes and a tab, one with a
// comma; one vertex without a year, one without citations, an x that rounds
// to -0.
Map SmallMap() {
  // Nothing is clustered or laid out here: the writers get finished numbers and quote the settings
  // as text. Settings left alone, such as resolution 1 and attraction 2, appear in kJson and kGexf
  // with their defaults, so a changed default changes those expected texts too.
  Map map;
  // Level C gives the nouns "country" and "countries" in titles and descriptions, and makes
  // map.json describe each item by its ISO 3166 country.
  map.settings.level = 'C';
  // Named in the description with its rule, 2/(n(n-1)) for each pair: in a document of n = 3
  // countries each of the three pairs gets 2/6 = 1/3, so the document adds 1 in all.
  map.settings.equation = 3;
  // The second name holds &, < and >. The description in map.json escapes them although JSON has
  // no need of it, because that text carries <br> marks and is read as markup.
  map.settings.inputs = {"savedrecs.txt", "b&c <2>.txt"};
  // The writers state this limit but do not apply it: Quito has 1 document and still stands in
  // every file.
  map.settings.min_documents = 2;
  map.settings.seed = 42;
  // The size of the whole network, not of the map. It sets the number of lines in the Pajek
  // partition and the "6 of 8 countries" of the descriptions; the link count below gives "6 of 9
  // links".
  map.network_vertices = 8;
  map.network_links = 9;
  // Ordered by number, with gaps at 3 and 7. Links and strengths are given by hand, not summed
  // from map.links: Göteborg has 3 links and 2.3333, while its two links on this map add up to
  // 1.8333.
  map.vertices = {
      Vertex(1, "G\xC3\xB6teborg", 6, 3, 2.3333333333, 4, 0.61234, -0.25, 1),
      Vertex(2, "Smith & \"Jones\"\tLtd", 3, 2, 2.0, 3, -1.5, 0.5, 1),
      Vertex(4, "Paris, France", 2, 3, 1.0833333333, 3, -0.00001, 1.23456, 1),
      Vertex(5, "Oslo", 4, 2, 1.25, 2, 1.0, 0.75, 2),
      Vertex(6, "Lima", 2, 2, 1.125, 2, 0.8, 1.1, 2),
      Vertex(8, "Quito", 1, 1, 0.125, 1, -2.0, -2.0, 3),
  };
  // Index 2 is the vertex numbered 4, Paris. 2001.96 rounds up across the whole year and must be
  // shown as 2002.0, with its decimal kept.
  map.vertices[2].year = 2001.96;
  // Oslo lacks citations, the last column of map.txt, so its row must end with a tab and an empty
  // field to keep the same number of fields as the header.
  map.vertices[3].has_citations = false;
  map.vertices[4].has_year = false;
  // Quito's citations are zero but known, since has_citations stays true: they are written as
  // 0.00, unlike Oslo's, which are left out.
  map.vertices[5].citations = 0;
  // The first two numbers are positions in map.vertices counted from 0, then come the strength and
  // the whole count. So {2, 3, 0.25, 1} joins the vertices numbered 4 and 5, and is written as 4,
  // 5, 0.250000. The whole count appears only in the GEXF, as whole_count.
  map.links = {
      {0, 1, 1.5, 2},  {0, 2, 0.3333333333, 1}, {1, 2, 0.5, 1},
      {2, 3, 0.25, 1}, {3, 4, 1.0, 1},          {4, 5, 0.125, 1},
  };
  // The first field is the number that the vertices carry in their cluster field, the third how
  // many of them do: 3, 2 and 1. The & in the first label stays as it is in map.json, where
  // cluster labels are escaped as JSON only.
  map.clusters = {{1, "G\xC3\xB6teborg & Smith", 3, 9}, {2, "Oslo", 2, 5}, {3, "Quito", 1, 1}};
  // More digits than the files show: the descriptions give 0.4123.
  map.quality = 0.41234567;
  return map;
}

// The whole network behind SmallMap: eight vertices, their documents.
NetworkData SmallNetwork() {
  NetworkData network;
  // Indexed by number minus 1, and in agreement with SmallMap for the six vertices kept: number 4
  // has 2 documents here and there. The vertices left out, 3 and 7, have 1 each.
  const int64_t documents[] = {6, 3, 1, 2, 4, 2, 1, 1};
  for (uint32_t i = 0; i < 8; ++i) {
    NetworkVertex v;
    v.number = i + 1;
    // Labels v1 to v8 differ from the map's on purpose of no test: the vector file holds document
    // counts alone, in the order of the vertices.
    v.label = std::string(1, 'v').append(std::to_string(i + 1));
    v.documents = documents[i];
    network.vertices.push_back(v);
  }
  return network;
}

TEST(PajekPartitionTest, ClusterOfEveryVertexAndZeroForTheLeftOut) {
  EXPECT_EQ(PartitionFile(SmallMap()), "*Vertices 8\r\n1\r\n1\r\n0\r\n1\r\n2\r\n2\r\n0\r\n3\r\n");
}

TEST(PajekPartitionTest, DocumentsOfEveryVertex) {
  // Takes the network and not the map, so vertices 3 and 7 show their real counts instead of a
  // zero.
  EXPECT_EQ(VectorFile(SmallNetwork()), "*Vertices 8\r\n6\r\n3\r\n1\r\n2\r\n4\r\n2\r\n1\r\n1\r\n");
  // An empty network still gives a header, with the count 0 and no lines after it.
  EXPECT_EQ(VectorFile(NetworkData{}), "*Vertices 0\r\n");
}

// Covers the quoting and the number rules in one table. Labels with a tab, a double quote or a
// comma stand in double quotes, with inner quotes doubled; the others stand bare. Coordinates have
// four decimals, and Paris's x of -0.00001 is written 0.0000 without a minus sign.
TEST(VosviewerTest, MapFile) {
  EXPECT_EQ(
      VosviewerMapFile(SmallMap()),
      "id\tlabel\tx\ty\tcluster\tweight<Documents>\tweight<Links>\tweight<Total link strength>"
      "\tscore<Avg. pub. year>\tscore<Avg. citations>\r\n"
      "1\tG\xC3\xB6teborg\t0.6123\t-0.2500\t1\t6\t3\t2.3333\t2010.2\t3.12\r\n"
      "2\t\"Smith & \"\"Jones\"\"\tLtd\"\t-1.5000\t0.5000\t1\t3\t2\t2.0000\t2010.2\t3.12\r\n"
      "4\t\"Paris, France\"\t0.0000\t1.2346\t1\t2\t3\t1.0833\t2002.0\t3.12\r\n"
      "5\tOslo\t1.0000\t0.7500\t2\t4\t2\t1.2500\t2010.2\t\r\n"
      "6\tLima\t0.8000\t1.1000\t2\t2\t2\t1.1250\t\t3.12\r\n"
      "8\tQuito\t-2.0000\t-2.0000\t3\t1\t1\t0.1250\t2010.2\t0.00\r\n");
}

TEST(VosviewerTest, MapFileLeavesTheClusterEmptyBeforeClustering) {
  Map map = SmallMap();
  // Keeps only Göteborg, so that the expected text is a single row after the header.
  map.vertices.resize(1);
  // Cluster 0 means that no cluster has been given. It must come out as an empty field between y
  // and the documents, not as the number 0.
  map.vertices[0].cluster = 0;
  // The links refer to vertices by position, and positions 1 to 5 no longer exist after the
  // resize, so they have to go as well.
  map.links.clear();
  // Skips the header: the text after the first CR LF, which is 2 characters long, is the row
  // itself.
  EXPECT_EQ(VosviewerMapFile(map).substr(VosviewerMapFile(map).find("\r\n") + 2),
            "1\tG\xC3\xB6teborg\t0.6123\t-0.2500\t\t6\t3\t2.3333\t2010.2\t3.12\r\n");
  // In JSON the key is left out altogether for a vertex without a cluster.
  EXPECT_EQ(VosviewerJson(map).find("\"cluster\":0"), std::string::npos);
  // The network file has no header, so a map without links gives an empty file.
  EXPECT_EQ(VosviewerNetworkFile(map), "");
}

// Ids are the vertices' numbers, not their positions: the link {4, 5} of SmallMap becomes 6 and 8.
// Strengths have six decimals here against four for the totals in map.txt, so 0.3333333333 is cut
// to 0.333333.
TEST(VosviewerTest, NetworkFile) {
  EXPECT_EQ(VosviewerNetworkFile(SmallMap()),
            "1\t2\t1.500000\r\n"
            "1\t4\t0.333333\r\n"
            "2\t4\t0.500000\r\n"
            "4\t5\t0.250000\r\n"
            "5\t6\t1.000000\r\n"
            "6\t8\t0.125000\r\n");
}

constexpr std::string_view kJson = R"json({"network":{"items":[
{"id":1,"label":"Göteborg","description":"No country of ISO 3166: not on the world map","x":0.6123,"y":-0.2500,"cluster":1,"weights":{"Documents":6,"Links":3,"Total link strength":2.3333},"scores":{"Avg. pub. year":2010.2,"Avg. citations":3.12}},
{"id":2,"label":"Smith & \"Jones\"\u0009Ltd","description":"No country of ISO 3166: not on the world map","x":-1.5000,"y":0.5000,"cluster":1,"weights":{"Documents":3,"Links":2,"Total link strength":2.0000},"scores":{"Avg. pub. year":2010.2,"Avg. citations":3.12}},
{"id":4,"label":"Paris, France","description":"No country of ISO 3166: not on the world map","x":0.0000,"y":1.2346,"cluster":1,"weights":{"Documents":2,"Links":3,"Total link strength":1.0833},"scores":{"Avg. pub. year":2002.0,"Avg. citations":3.12}},
{"id":5,"label":"Oslo","description":"No country of ISO 3166: not on the world map","x":1.0000,"y":0.7500,"cluster":2,"weights":{"Documents":4,"Links":2,"Total link strength":1.2500},"scores":{"Avg. pub. year":2010.2}},
{"id":6,"label":"Lima","description":"No country of ISO 3166: not on the world map","x":0.8000,"y":1.1000,"cluster":2,"weights":{"Documents":2,"Links":2,"Total link strength":1.1250},"scores":{"Avg. citations":3.12}},
{"id":8,"label":"Quito","description":"No country of ISO 3166: not on the world map","x":-2.0000,"y":-2.0000,"cluster":3,"weights":{"Documents":1,"Links":1,"Total link strength":0.1250},"scores":{"Avg. pub. year":2010.2,"Avg. citations":0.00}}
],"links":[
{"source_id":1,"target_id":2,"strength":1.500000},
{"source_id":1,"target_id":4,"strength":0.333333},
{"source_id":2,"target_id":4,"strength":0.500000},
{"source_id":4,"target_id":5,"strength":0.250000},
{"source_id":5,"target_id":6,"strength":1.000000},
{"source_id":6,"target_id":8,"strength":0.125000}
],"clusters":[
{"cluster":1,"label":"Göteborg & Smith"},
{"cluster":2,"label":"Oslo"},
{"cluster":3,"label":"Quito"}
]},
"config":{"parameters":{"attraction":2,"repulsion":1,"largest_component":true,"resolution":1,"min_cluster_size":1,"merge_small_clusters":true,"item_size":1,"item_color":1,"max_n_links":1000},"terminology":{"item":"country","items":"countries","link":"co-authorship link","links":"co-authorship links"}},
"info":{"title":"Co-authorship of countries","description":"Inputs: savedrecs.txt, b&amp;c &lt;2&gt;.txt.<br>Link strength: fractional counting, equation 3 (each pair of the n countries of a document adds 2/(n(n-1))).<br>Map: 6 of 8 countries, 6 of 9 links, 3 clusters.<br>Selection: at least 2 documents, the largest connected set only.<br>Clustering: resolution 1, randomness 0.01, 10 iterations, 10 starts, minimum cluster size 1; quality 0.4123.<br>Layout: attraction 2, repulsion 1, seed 42."}}
)json";

// Compares every byte, so the order of keys, the decimals and the line breaks are fixed too, not
// just the values a JSON reader would see.
TEST(VosviewerTest, Json) { EXPECT_EQ(VosviewerJson(SmallMap()), Crlf(kJson)); }

// Changes several settings at once and looks for whole runs of the output, so that each value is
// checked together with its key and its neighbours.
TEST(VosviewerTest, JsonParametersFollowTheSettings) {
  Map map = SmallMap();
  // The level chooses the nouns: A gives "author" and "authors" in the terminology, the title and
  // the selection sentence.
  map.settings.level = 'A';
  // Turns item_color from 1 into 2.
  map.settings.colour_by_year = true;
  // Shows in two places: as false among the parameters, and in the selection sentence, which loses
  // "the largest connected set only". The search below ends with "authors.<br>" and would fail if
  // that part still followed.
  map.settings.largest_component = false;
  map.settings.resolution = 0.5;
  map.settings.repulsion = -1;
  // Written as max_n_links, which is 1000 in kJson where this setting is left alone.
  map.settings.links_drawn = 250;
  // Adds "at most 500 authors" to the selection sentence; SmallMap sets no such limit, and kJson
  // has no such words.
  map.settings.max_vertices = 500;
  const std::string json = VosviewerJson(map);
  EXPECT_NE(json.find("\"parameters\":{\"attraction\":2,\"repulsion\":-1,\"largest_component\":"
                      "false,\"resolution\":0.5,\"min_cluster_size\":1,\"merge_small_clusters\":"
                      "true,\"item_size\":1,\"item_color\":2,\"max_n_links\":250}"),
            std::string::npos);
  EXPECT_NE(json.find("\"terminology\":{\"item\":\"author\",\"items\":\"authors\","),
            std::string::npos);
  EXPECT_NE(json.find("\"title\":\"Co-authorship of authors\""), std::string::npos);
  EXPECT_NE(json.find("Selection: at least 2 documents, at most 500 authors.<br>"),
            std::string::npos);
}

constexpr std::string_view kGexf = R"gexf(<?xml version="1.0" encoding="UTF-8"?>
<gexf xmlns="http://gexf.net/1.3" xmlns:viz="http://gexf.net/1.3/viz" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://gexf.net/1.3 http://gexf.net/1.3/gexf.xsd" version="1.3">
  <meta>
    <creator>wosnet</creator>
    <description>Co-authorship of countries. Inputs: savedrecs.txt, b&amp;c &lt;2&gt;.txt. Link strength: fractional counting, equation 3 (each pair of the n countries of a document adds 2/(n(n-1))). Map: 6 of 8 countries, 6 of 9 links, 3 clusters. Selection: at least 2 documents, the largest connected set only. Clustering: resolution 1, randomness 0.01, 10 iterations, 10 starts, minimum cluster size 1; quality 0.4123. Layout: attraction 2, repulsion 1, seed 42.</description>
  </meta>
  <graph mode="static" defaultedgetype="undirected">
    <attributes class="node">
      <attribute id="documents" title="documents" type="integer"/>
      <attribute id="links" title="links" type="integer"/>
      <attribute id="total_link_strength" title="total_link_strength" type="double"/>
      <attribute id="whole_link_strength" title="whole_link_strength" type="integer"/>
      <attribute id="avg_pub_year" title="avg_pub_year" type="double"/>
      <attribute id="avg_citations" title="avg_citations" type="double"/>
      <attribute id="cluster" title="cluster" type="integer"/>
      <attribute id="x" title="x" type="double"/>
      <attribute id="y" title="y" type="double"/>
      <attribute id="country" title="country" type="string"/>
      <attribute id="iso_a2" title="iso_a2" type="string"/>
      <attribute id="iso_a3" title="iso_a3" type="string"/>
      <attribute id="iso_n3" title="iso_n3" type="string"/>
    </attributes>
    <attributes class="edge">
      <attribute id="whole_count" title="whole_count" type="integer"/>
    </attributes>
    <nodes>
      <node id="1" label="Göteborg">
        <attvalues>
          <attvalue for="documents" value="6"/>
          <attvalue for="links" value="3"/>
          <attvalue for="total_link_strength" value="2.3333"/>
          <attvalue for="whole_link_strength" value="4"/>
          <attvalue for="avg_pub_year" value="2010.2"/>
          <attvalue for="avg_citations" value="3.12"/>
          <attvalue for="cluster" value="1"/>
          <attvalue for="x" value="0.6123"/>
          <attvalue for="y" value="-0.2500"/>
        </attvalues>
        <viz:size value="11.31"/>
        <viz:position x="61.23" y="-25.00" z="0.0"/>
        <viz:color r="31" g="119" b="180"/>
      </node>
      <node id="2" label="Smith &amp; &quot;Jones&quot;&#9;Ltd">
        <attvalues>
          <attvalue for="documents" value="3"/>
          <attvalue for="links" value="2"/>
          <attvalue for="total_link_strength" value="2.0000"/>
          <attvalue for="whole_link_strength" value="3"/>
          <attvalue for="avg_pub_year" value="2010.2"/>
          <attvalue for="avg_citations" value="3.12"/>
          <attvalue for="cluster" value="1"/>
          <attvalue for="x" value="-1.5000"/>
          <attvalue for="y" value="0.5000"/>
        </attvalues>
        <viz:size value="8.00"/>
        <viz:position x="-150.00" y="50.00" z="0.0"/>
        <viz:color r="31" g="119" b="180"/>
      </node>
      <node id="4" label="Paris, France">
        <attvalues>
          <attvalue for="documents" value="2"/>
          <attvalue for="links" value="3"/>
          <attvalue for="total_link_strength" value="1.0833"/>
          <attvalue for="whole_link_strength" value="3"/>
          <attvalue for="avg_pub_year" value="2002.0"/>
          <attvalue for="avg_citations" value="3.12"/>
          <attvalue for="cluster" value="1"/>
          <attvalue for="x" value="0.0000"/>
          <attvalue for="y" value="1.2346"/>
        </attvalues>
        <viz:size value="6.53"/>
        <viz:position x="0.00" y="123.46" z="0.0"/>
        <viz:color r="31" g="119" b="180"/>
      </node>
      <node id="5" label="Oslo">
        <attvalues>
          <attvalue for="documents" value="4"/>
          <attvalue for="links" value="2"/>
          <attvalue for="total_link_strength" value="1.2500"/>
          <attvalue for="whole_link_strength" value="2"/>
          <attvalue for="avg_pub_year" value="2010.2"/>
          <attvalue for="cluster" value="2"/>
          <attvalue for="x" value="1.0000"/>
          <attvalue for="y" value="0.7500"/>
        </attvalues>
        <viz:size value="9.24"/>
        <viz:position x="100.00" y="75.00" z="0.0"/>
        <viz:color r="255" g="127" b="14"/>
      </node>
      <node id="6" label="Lima">
        <attvalues>
          <attvalue for="documents" value="2"/>
          <attvalue for="links" value="2"/>
          <attvalue for="total_link_strength" value="1.1250"/>
          <attvalue for="whole_link_strength" value="2"/>
          <attvalue for="avg_citations" value="3.12"/>
          <attvalue for="cluster" value="2"/>
          <attvalue for="x" value="0.8000"/>
          <attvalue for="y" value="1.1000"/>
        </attvalues>
        <viz:size value="6.53"/>
        <viz:position x="80.00" y="110.00" z="0.0"/>
        <viz:color r="255" g="127" b="14"/>
      </node>
      <node id="8" label="Quito">
        <attvalues>
          <attvalue for="documents" value="1"/>
          <attvalue for="links" value="1"/>
          <attvalue for="total_link_strength" value="0.1250"/>
          <attvalue for="whole_link_strength" value="1"/>
          <attvalue for="avg_pub_year" value="2010.2"/>
          <attvalue for="avg_citations" value="0.00"/>
          <attvalue for="cluster" value="3"/>
          <attvalue for="x" value="-2.0000"/>
          <attvalue for="y" value="-2.0000"/>
        </attvalues>
        <viz:size value="4.62"/>
        <viz:position x="-200.00" y="-200.00" z="0.0"/>
        <viz:color r="44" g="160" b="44"/>
      </node>
    </nodes>
    <edges>
      <edge id="0" source="1" target="2" weight="1.500000">
        <attvalues>
          <attvalue for="whole_count" value="2"/>
        </attvalues>
      </edge>
      <edge id="1" source="1" target="4" weight="0.333333">
        <attvalues>
          <attvalue for="whole_count" value="1"/>
        </attvalues>
      </edge>
      <edge id="2" source="2" target="4" weight="0.500000">
        <attvalues>
          <attvalue for="whole_count" value="1"/>
        </attvalues>
      </edge>
      <edge id="3" source="4" target="5" weight="0.250000">
        <attvalues>
          <attvalue for="whole_count" value="1"/>
        </attvalues>
      </edge>
      <edge id="4" source="5" target="6" weight="1.000000">
        <attvalues>
          <attvalue for="whole_count" value="1"/>
        </attvalues>
      </edge>
      <edge id="5" source="6" target="8" weight="0.125000">
        <attvalues>
          <attvalue for="whole_count" value="1"/>
        </attvalues>
      </edge>
    </edges>
  </graph>
</gexf>
)gexf";

// The same settings text as in map.json, but its sentences are joined by spaces instead of <br>,
// and its file name is escaped once, as XML requires.
TEST(GexfTest, File) { EXPECT_EQ(GexfFile(SmallMap()), Crlf(kGexf)); }

// At country level map.json and map.gexf name each unit's country and its
// ISO 3166-1 codes; a unit that names none says why (map.json) or has none
// (map.gexf). Other levels carry neither.
TEST(CountryCodesTest, ItemsAndNodesOfACountryMap) {
  // Starts from the country level of SmallMap and renames the first three vertices: one spelling
  // that differs from the country's name, one abbreviation and one former state. Oslo keeps its
  // label as the case of no country at all.
  Map map = SmallMap();
  // The label stays as the input spells it, while the description and the country attribute give
  // the name found for it, Côte d'Ivoire.
  map.vertices[0].label = "Cote Ivoire";
  map.vertices[1].label = "USA";
  map.vertices[2].label = "USSR";
  const std::string json = VosviewerJson(map);
  // The apostrophe is &apos; even in JSON, because the description is markup with a <br> in it.
  // The search runs from the id to x, so it also fixes the place of the description between label
  // and coordinates.
  EXPECT_NE(json.find("{\"id\":1,\"label\":\"Cote Ivoire\",\"description\":\"C\xC3\xB4te "
                      "d&apos;Ivoire<br>ISO 3166-1: CI, CIV, 384\",\"x\":0.6123,"),
            std::string::npos);
  EXPECT_NE(json.find("{\"id\":2,\"label\":\"USA\",\"description\":\"United States<br>ISO "
                      "3166-1: US, USA, 840\",\"x\":"),
            std::string::npos);
  EXPECT_NE(json.find("{\"id\":4,\"label\":\"USSR\",\"description\":\"A state of the past: not "
                      "on the world map\",\"x\":"),
            std::string::npos);
  const std::string gexf = GexfFile(map);
  // Starting at y and ending at the closing tag shows that the four attributes come last, in this
  // order, with nothing after them.
  EXPECT_NE(
      gexf.find(Crlf("          <attvalue for=\"y\" value=\"-0.2500\"/>\n"
                     "          <attvalue for=\"country\" value=\"C\xC3\xB4te d&apos;Ivoire\"/>\n"
                     "          <attvalue for=\"iso_a2\" value=\"CI\"/>\n"
                     "          <attvalue for=\"iso_a3\" value=\"CIV\"/>\n"
                     "          <attvalue for=\"iso_n3\" value=\"384\"/>\n"
                     "        </attvalues>\n")),
      std::string::npos);
  // y directly before the closing tag means that the node has no country attributes. The value
  // 1.2346 belongs to the vertex numbered 4 alone, so no other node can satisfy the search.
  EXPECT_NE(gexf.find(Crlf("          <attvalue for=\"y\" value=\"1.2346\"/>\n"
                           "        </attvalues>\n")),
            std::string::npos);  // USSR
  EXPECT_NE(json.find("\"label\":\"Oslo\",\"description\":\"No country of ISO 3166: not on the "
                      "world map\",\"x\":"),
            std::string::npos);

  // The same labels at another level: "USA" must no longer be looked up as a country.
  map.settings.level = 'I';
  EXPECT_EQ(VosviewerJson(map).find("description\":\"United"), std::string::npos);
  // Searches the whole file, so the declaration of the attribute must be gone too, not only its
  // values.
  EXPECT_EQ(GexfFile(map).find("iso_a2"), std::string::npos);
}

TEST(GexfTest, ColoursBeyondThePaletteAreGrey) {
  Map map = SmallMap();
  // 19 is the first cluster number without a colour of its own, and 18, given to the next vertex,
  // the last with one. Neither is in map.clusters, which still lists 1 to 3: the colour comes from
  // the vertex's number alone.
  map.vertices[0].cluster = 19;
  map.vertices[1].cluster = 18;
  const std::string gexf = GexfFile(map);
  const size_t node1 = gexf.find("<node id=\"1\"");
  const size_t node2 = gexf.find("<node id=\"2\"");
  EXPECT_NE(gexf.find("<viz:color r=\"150\" g=\"150\" b=\"150\"/>", node1), std::string::npos);
  // The search starts at node 1, but could run on into later nodes; a hit before node 2 proves
  // that the grey is node 1's own.
  EXPECT_LT(gexf.find("<viz:color r=\"150\" g=\"150\" b=\"150\"/>", node1), node2);
  // The same bound for node 2. If the colour is not found, find gives npos, the largest size_t,
  // and the comparison fails as it should.
  EXPECT_LT(gexf.find("<viz:color r=\"49\" g=\"130\" b=\"83\"/>", node2),
            gexf.find("<node id=\"4\""));
}

TEST(TextTest, Escaping) {
  struct Case {
    std::string_view text;
    // The expected XML serves for attribute values as well as for text, so both kinds of quotes
    // are escaped.
    std::string_view xml;
    std::string_view json;
  };
  static const Case kCases[] = {
      {"plain", "plain", "plain"},
      {"", "", ""},
      {"a&b<c>d", "a&amp;b&lt;c&gt;d", "a&b<c>d"},
      {"\"q\" 'a'", "&quot;q&quot; &apos;a&apos;", "\\\"q\\\" 'a'"},
      {"back\\slash", "back\\slash", "back\\\\slash"},
      {"tab\there", "tab&#9;here", "tab\\u0009here"},
      {"line\r\nend", "line  end", "line\\u000d\\u000aend"},
      {std::string_view("nul\0x\x1f", 6), "nul x ", "nul\\u0000x\\u001f"},
      {"G\xC3\xB6teborg \xE2\x80\x94 \xF0\x9F\x8C\x8D",
       "G\xC3\xB6teborg \xE2\x80\x94 \xF0\x9F\x8C\x8D",
       "G\xC3\xB6teborg \xE2\x80\x94 \xF0\x9F\x8C\x8D"},
      {"\x7f", "\x7f", "\x7f"},
  };
  for (const Case& c : kCases) {
    // Names the text of the case in a failure message, as the loop runs all cases through the same
    // two lines.
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(XmlEscaped(c.text), c.xml);
    EXPECT_EQ(JsonEscaped(c.text), c.json);
  }
}

// Checks the two ways of writing a double: a fixed number of decimals, as in the map files, and
// the fewest digits that read back as the same double.
TEST(TextTest, Numbers) {
  struct Case {
    double value;
    int decimals;
    std::string_view fixed;
    std::string_view shortest;
  };
  // Values chosen at the edges. -0.00004 rounds to zero and must lose its sign, while -0.00005001
  // is just past the half and keeps it as -0.0001. 2011.75 is a tie that goes up to 2011.8,
  // because 7 is odd, where 2010.25 goes down to 2010.2. 1/3 needs 16 digits to read back
  // unchanged. 1e21 and 1e22 are exact doubles and must come out in full, which takes more room
  // than ordinary numbers do.
  static const Case kCases[] = {
      {0.0, 4, "0.0000", "0"},
      {-0.0, 4, "0.0000", "0"},
      {-0.00004, 4, "0.0000", "-4e-05"},
      {-0.00005001, 4, "-0.0001", "-5.001e-05"},
      {2.5, 0, "2", "2.5"},  // ties go to the even digit
      {3.5, 0, "4", "3.5"},
      {0.1, 6, "0.100000", "0.1"},
      {1.0 / 3.0, 6, "0.333333", "0.3333333333333333"},
      {2011.75, 1, "2011.8", "2011.75"},
      {-1234.56789, 2, "-1234.57", "-1234.56789"},
      {1e21, 1, "1000000000000000000000.0", "1e+21"},
      {1e22, 2, "10000000000000000000000.00", "1e+22"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fixed);
    EXPECT_EQ(FixedText(c.value, c.decimals), c.fixed);
    EXPECT_EQ(ShortestText(c.value), c.shortest);
  }
}

// The files read back by readers written from the formats: networkx for
// GEXF, python's json for map.json, and small parsers for the tab-separated
// VOSviewer files and the Pajek partition and vector.
TEST(WritersReadBackTest, IndependentReaders) {
  // A non-zero status means that either Python or networkx is missing. The test is then skipped,
  // not failed, as the byte comparisons above do not depend on it.
  if (std::system("/usr/bin/python3 -c 'import networkx' 2>/dev/null") != 0) {
    GTEST_SKIP() << "python3-networkx is not installed";
  }
  testing::TempDir dir;
  const Map map = SmallMap();
  testing::WriteFile(dir / "map.gexf", GexfFile(map));
  testing::WriteFile(dir / "map.json", VosviewerJson(map));
  testing::WriteFile(dir / "map.txt", VosviewerMapFile(map));
  testing::WriteFile(dir / "network.txt", VosviewerNetworkFile(map));
  testing::WriteFile(dir / "mtrx.clu", PartitionFile(map));
  // The one file made from the whole network; the other five come from the map.
  testing::WriteFile(dir / "mtrx.vec", VectorFile(SmallNetwork()));
  // The script prints what it understood of each file, and that text is compared below. It sorts
  // nodes, edges and keys, so the output does not hang on a reader's order. Its assertions check
  // what printing would hide: the Pajek and tab-separated files are read as bytes, must end with
  // CR LF and may hold no lone LF, and the count after *Vertices must equal the number of lines.
  testing::WriteFile(dir / "read.py", R"py(import json, networkx, os, sys

folder = sys.argv[1]
def path(name):
    return os.path.join(folder, name)

# networkx before 3.0 (Debian 12 has 2.8) knows GEXF up to 1.2draft, whose
# elements 1.3 keeps under new namespaces: it is taught them.
versions = networkx.readwrite.gexf.GEXF.versions
if "1.3" not in versions:
    versions["1.3"] = dict(versions["1.2draft"], NS_GEXF="http://gexf.net/1.3",
                           NS_VIZ="http://gexf.net/1.3/viz", VERSION="1.3")
g = networkx.read_gexf(path("map.gexf"), version="1.3")
print("gexf", type(g).__name__, g.number_of_nodes(), g.number_of_edges())
for n in sorted(g.nodes, key=int):
    d = g.nodes[n]
    keys = sorted(k for k in d if k not in ("label", "viz"))
    print(" ", n, repr(d["label"]), " ".join("%s=%r" % (k, d[k]) for k in keys),
          d["viz"]["color"]["r"], d["viz"]["position"]["x"], d["viz"]["size"])
for a, b, d in sorted(g.edges(data=True), key=lambda e: (int(e[0]), int(e[1]))):
    print(" ", a, b, d["weight"], d["whole_count"], d["id"])

with open(path("map.json"), encoding="utf-8") as f:
    j = json.load(f)
print("json", sorted(j), sorted(j["network"]), sorted(j["config"]))
for item in j["network"]["items"]:
    print(" ", item["id"], repr(item["label"]), item["x"], item["y"], item.get("cluster"),
          item["weights"], item.get("scores"))
print(" ", [(l["source_id"], l["target_id"], l["strength"]) for l in j["network"]["links"]])
print(" ", j["network"]["clusters"])
print(" ", j["info"]["title"])

# VOSviewer's tab-separated map file: a field in double quotes may hold
# tabs and doubled quotes.
def fields(line):
    out, i = [], 0
    while True:
        if line.startswith('"', i):
            value, i = "", i + 1
            while True:
                j = line.index('"', i)
                value += line[i:j]
                if line.startswith('""', j):
                    value, i = value + '"', j + 2
                else:
                    i = j + 1
                    break
        else:
            j = line.find("\t", i)
            j = len(line) if j < 0 else j
            value, i = line[i:j], j
        out.append(value)
        if i >= len(line):
            return out
        assert line[i] == "\t"
        i += 1

def lines(name):
    data = open(path(name), "rb").read().decode("utf-8")
    assert data.endswith("\r\n") and "\n" not in data.replace("\r\n", "")
    return data[:-2].split("\r\n") if data else []

rows = [fields(line) for line in lines("map.txt")]
print("map.txt", all(len(r) == len(rows[0]) for r in rows))
for r in rows:
    print(" ", r)
print("network.txt", [fields(line) for line in lines("network.txt")])
for name in ("mtrx.clu", "mtrx.vec"):
    pajek = lines(name)
    head, count = pajek[0].split()
    assert head == "*Vertices" and int(count) == len(pajek) - 1
    print(name, [int(v) for v in pajek[1:]])
)py");
  const std::string out = dir / "out.txt";
  // A failed assertion or exception in the script gives a non-zero status and stops the test here.
  // 2>&1 sends Python's traceback to out.txt as well, so the message below shows the cause.
  ASSERT_EQ(std::system(("/usr/bin/python3 " + (dir / "read.py") + " " + dir.path().string() +
                         " > " + out + " 2>&1")
                            .c_str()),
            0)
      << testing::ReadFile(out);
  // Values come back as their declared types: the GEXF's -0.2500 is the number -0.25, while
  // map.txt's fields stay text with all their digits. "Graph" says that networkx found the edges
  // undirected and no pair twice. "map.txt True" says that every row has as many fields as the
  // header, Oslo's empty last one included. An edge's last three columns are weight, whole count
  // and id.
  EXPECT_EQ(testing::ReadFile(out), R"(gexf Graph 6 6
  1 'Göteborg' avg_citations=3.12 avg_pub_year=2010.2 cluster=1 documents=6 links=3 total_link_strength=2.3333 whole_link_strength=4 x=0.6123 y=-0.25 31 61.23 11.31
  2 'Smith & "Jones"\tLtd' avg_citations=3.12 avg_pub_year=2010.2 cluster=1 documents=3 links=2 total_link_strength=2.0 whole_link_strength=3 x=-1.5 y=0.5 31 -150.0 8.0
  4 'Paris, France' avg_citations=3.12 avg_pub_year=2002.0 cluster=1 documents=2 links=3 total_link_strength=1.0833 whole_link_strength=3 x=0.0 y=1.2346 31 0.0 6.53
  5 'Oslo' avg_pub_year=2010.2 cluster=2 documents=4 links=2 total_link_strength=1.25 whole_link_strength=2 x=1.0 y=0.75 255 100.0 9.24
  6 'Lima' avg_citations=3.12 cluster=2 documents=2 links=2 total_link_strength=1.125 whole_link_strength=2 x=0.8 y=1.1 255 80.0 6.53
  8 'Quito' avg_citations=0.0 avg_pub_year=2010.2 cluster=3 documents=1 links=1 total_link_strength=0.125 whole_link_strength=1 x=-2.0 y=-2.0 44 -200.0 4.62
  1 2 1.5 2 0
  1 4 0.333333 1 1
  2 4 0.5 1 2
  4 5 0.25 1 3
  5 6 1.0 1 4
  6 8 0.125 1 5
json ['config', 'info', 'network'] ['clusters', 'items', 'links'] ['parameters', 'terminology']
  1 'Göteborg' 0.6123 -0.25 1 {'Documents': 6, 'Links': 3, 'Total link strength': 2.3333} {'Avg. pub. year': 2010.2, 'Avg. citations': 3.12}
  2 'Smith & "Jones"\tLtd' -1.5 0.5 1 {'Documents': 3, 'Links': 2, 'Total link strength': 2.0} {'Avg. pub. year': 2010.2, 'Avg. citations': 3.12}
  4 'Paris, France' 0.0 1.2346 1 {'Documents': 2, 'Links': 3, 'Total link strength': 1.0833} {'Avg. pub. year': 2002.0, 'Avg. citations': 3.12}
  5 'Oslo' 1.0 0.75 2 {'Documents': 4, 'Links': 2, 'Total link strength': 1.25} {'Avg. pub. year': 2010.2}
  6 'Lima' 0.8 1.1 2 {'Documents': 2, 'Links': 2, 'Total link strength': 1.125} {'Avg. citations': 3.12}
  8 'Quito' -2.0 -2.0 3 {'Documents': 1, 'Links': 1, 'Total link strength': 0.125} {'Avg. pub. year': 2010.2, 'Avg. citations': 0.0}
  [(1, 2, 1.5), (1, 4, 0.333333), (2, 4, 0.5), (4, 5, 0.25), (5, 6, 1.0), (6, 8, 0.125)]
  [{'cluster': 1, 'label': 'Göteborg & Smith'}, {'cluster': 2, 'label': 'Oslo'}, {'cluster': 3, 'label': 'Quito'}]
  Co-authorship of countries
map.txt True
  ['id', 'label', 'x', 'y', 'cluster', 'weight<Documents>', 'weight<Links>', 'weight<Total link strength>', 'score<Avg. pub. year>', 'score<Avg. citations>']
  ['1', 'Göteborg', '0.6123', '-0.2500', '1', '6', '3', '2.3333', '2010.2', '3.12']
  ['2', 'Smith & "Jones"\tLtd', '-1.5000', '0.5000', '1', '3', '2', '2.0000', '2010.2', '3.12']
  ['4', 'Paris, France', '0.0000', '1.2346', '1', '2', '3', '1.0833', '2002.0', '3.12']
  ['5', 'Oslo', '1.0000', '0.7500', '2', '4', '2', '1.2500', '2010.2', '']
  ['6', 'Lima', '0.8000', '1.1000', '2', '2', '2', '1.1250', '', '3.12']
  ['8', 'Quito', '-2.0000', '-2.0000', '3', '1', '1', '0.1250', '2010.2', '0.00']
network.txt [['1', '2', '1.500000'], ['1', '4', '0.333333'], ['2', '4', '0.500000'], ['4', '5', '0.250000'], ['5', '6', '1.000000'], ['6', '8', '0.125000']]
mtrx.clu [1, 1, 0, 1, 2, 2, 0, 3]
mtrx.vec [6, 3, 1, 2, 4, 2, 1, 1]
)");
}

}  // namespace
}  // namespace wosnet
