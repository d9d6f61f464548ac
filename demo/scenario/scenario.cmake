# The demo's scenario, compiled from demo.scn into the scenario files that the demo's data.fpk
# holds: DEMO_SCENARIO_MEMBERS lists them (under DEMO_SCENARIO_DIR) for the archive's rule, which
# includes this file. A part or act added to the source adds its files here.
set(DEMO_SCENARIO_DIR "${CMAKE_BINARY_DIR}/demo/scenario_files" CACHE INTERNAL "")
set(names ACT_A.DAT)
foreach(act A W L)
  foreach(lang EN ja ja_alt)
    list(APPEND names ACT_${act}_${lang}.DAT ACT_${act}_${lang}.TXD ACT_${act}_${lang}.PTR)
  endforeach()
endforeach()
list(APPEND names A0000_00.spt A0000_01.spt A0000_02.spt A0000_03.spt
  A0001_00.spt A0001_01.spt A0001_02.spt A0001_03.spt A0001_04.spt A0002_00.spt
  A0003_00.spt
  W0000_00.spt W1000_00.spt W1000_10.spt W1100_00.spt W2000_00.spt)
# The story after the festival (story.scn: scenes 4-8).
list(APPEND names A0004_00.spt A0004_01.spt A0004_02.spt A0004_03.spt
  A0005_00.spt A0005_01.spt A0005_02.spt A0005_03.spt A0005_04.spt
  A0006_00.spt A0006_01.spt A0006_02.spt A0006_03.spt A0006_04.spt A0007_00.spt
  A0008_00.spt A0008_05.spt A0008_06.spt A0008_20.spt A0008_30.spt A0008_40.spt A0008_50.spt)
# The end cards (endcards.scn: scene 9).
list(APPEND names A0009_00.spt)
# The town's evening (tour.scn: scenes 10-19).
list(APPEND names A0010_00.spt A0010_01.spt A0011_00.spt A0012_00.spt A0013_00.spt A0013_01.spt
  A0013_02.spt A0013_03.spt)
# The picture show (movies.scn: scenes 20-29).
list(APPEND names A0020_00.spt A0021_00.spt A0022_00.spt A0023_00.spt A0024_00.spt)
# The extras lists' parts (lists.scn).
foreach(part 0000_00 0000_10 0000_20 0010_00 0010_10 0020_00 0020_10 0020_20 0100_00 0100_10
        0100_20 0110_00 0110_10 0500_00 0500_10 0500_20)
  list(APPEND names L${part}.spt)
endforeach()
set(members)
foreach(n ${names})
  list(APPEND members "${DEMO_SCENARIO_DIR}/${n}")
endforeach()
set(DEMO_SCENARIO_MEMBERS ${members} CACHE INTERNAL "")
# The list, for the test that holds it against what the tool writes.
string(REPLACE ";" "\n" listed "${names}")
file(WRITE "${CMAKE_BINARY_DIR}/demo/scenario_members.txt" "${listed}\n")

set(source "${CMAKE_CURRENT_LIST_DIR}/demo.scn" "${CMAKE_CURRENT_LIST_DIR}/lists.scn"
  "${CMAKE_CURRENT_LIST_DIR}/story.scn" "${CMAKE_CURRENT_LIST_DIR}/tour.scn"
  "${CMAKE_CURRENT_LIST_DIR}/movies.scn" "${CMAKE_CURRENT_LIST_DIR}/endcards.scn")
# The sources in their order, for the tests that compile the demo's scenario themselves.
string(REPLACE ";" "\n" listed_sources "${source}")
file(WRITE "${CMAKE_BINARY_DIR}/demo/scenario_sources.txt" "${listed_sources}\n")
add_custom_command(OUTPUT ${DEMO_SCENARIO_MEMBERS}
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${DEMO_SCENARIO_DIR}"
  COMMAND scenario_tool build -d "${DEMO_SCENARIO_DIR}" ${source}
  DEPENDS scenario_tool ${source}
  COMMENT "demo: scenario files")
add_custom_target(demo_scenario ALL DEPENDS ${DEMO_SCENARIO_MEMBERS})
