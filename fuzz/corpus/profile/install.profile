quillon-profile 1
K \
K Software
K Software\Maker\Game
V Install%20folder 1 2f6f70742f6700
V Type 4 03000000
V blob 3 00ff
V % 2 -
end 7
