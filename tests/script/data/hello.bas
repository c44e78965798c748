let name = "wörld"
print "hello " & name
print len(name)
