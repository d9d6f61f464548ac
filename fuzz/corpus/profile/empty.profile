quillon-profile 1
K \
end 1
