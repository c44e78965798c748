local a = {}
for i = 0, 99999 do
  a[#a + 1] = i
end
local total = 0
for k = 1, 100 do
  for i = 1, #a do
    a[i] = a[i] + k
    total = total + a[i]
  end
end
print(#a, total)
