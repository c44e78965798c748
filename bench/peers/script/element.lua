local m = {{}}
for i = 1, 40000 do
  local row = m[1]
  row[#row + 1] = i
end
print(#m[1])
