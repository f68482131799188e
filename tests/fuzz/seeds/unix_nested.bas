X
FUNCTION F
FUNCTION = 5
PRINT "end sub"
END FUNCTION
sub a
end sub
